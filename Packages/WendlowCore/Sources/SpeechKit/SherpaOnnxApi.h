/*
 * Lets the engine call the sherpa-onnx C library without its headers, by repeating its structs and
 * functions and checking the layout at compile time. The caller fills a recogniser config and
 * creates a recogniser from it, then makes a stream for a recording, hands it the samples, decodes
 * it and fetches a result. Recogniser, stream and result each have a destroy function of their
 * own. Members may not be reordered, added or dropped on their own, because the library reads and
 * writes these structs by offset.
 */
#pragma once

// Our declarations of the part of the sherpa-onnx 1.13.8 C API that the speech engine calls.
// The library ships no headers; every size and offset below is checked at compile time against
// the layout of the 1.13.8 binary (x86_64), and SherpaOnnxEngine refuses a library that reports
// another version. Zero-filled fields take the library's defaults.

#include <cstddef>
#include <cstdint>

extern "C" {

// Two 4-byte integers without padding, so the model config that follows in the recogniser config
// starts at offset 8. The engine sets both.
struct SherpaOnnxFeatureConfig
{
    int32_t sample_rate;
    int32_t feature_dim;
};

// The one model family the engine fills in. The three paths are borrowed C strings, so the caller
// must keep their buffers alive during the creation call.
struct SherpaOnnxOfflineTransducerModelConfig
{
    const char *encoder;
    const char *decoder;
    const char *joiner;
};

// The configurations of models this system never uses: one path each.
struct SherpaOnnxOnePathConfig
{
    // Nine members of the model config share this 8-byte shape, from paraformer to
    // fire_red_asr_ctc. Adding a field here would shift what follows each of them, so a model that
    // gains one needs a struct of its own.
    const char *model;
};

// Four pointers take 32 bytes and three integers 12. The 44 bytes are padded to 48, because a
// struct with pointers is aligned to 8.
struct SherpaOnnxOfflineWhisperModelConfig
{
    const char *encoder;
    const char *decoder;
    const char *language;
    const char *task;
    int32_t tail_paddings;
    int32_t enable_token_timestamps;
    int32_t enable_segment_timestamps;
};

// The lone integer ends at byte 20, and tail padding brings the struct to 24.
struct SherpaOnnxOfflineSenseVoiceModelConfig
{
    const char *model;
    const char *language;
    int32_t use_itn;
};

// Five pointers, 40 bytes, with no padding. Swapping two of them would leave the size unchanged
// and pass the checks below, so their order has to be kept by hand.
struct SherpaOnnxOfflineMoonshineModelConfig
{
    const char *preprocessor;
    const char *encoder;
    const char *uncached_decoder;
    const char *cached_decoder;
    const char *merged_decoder;
};

struct SherpaOnnxOfflineFireRedAsrModelConfig
{
    const char *encoder;
    const char *decoder;
};

// Four pointers and one integer make 36 bytes, padded to 40.
struct SherpaOnnxOfflineCanaryModelConfig
{
    const char *encoder;
    const char *decoder;
    const char *src_lang;
    const char *tgt_lang;
    int32_t use_pnc;
};

// Pointers and numbers alternate here, so padding also falls inside the struct. Six pointers end
// at 48 and four 4-byte numbers at 64, language takes 64 to 72, itn ends at 76, and hotwords
// starts at 80 after a gap of 4. That gives 88 bytes.
struct SherpaOnnxOfflineFunASRNanoModelConfig
{
    const char *encoder_adaptor;
    const char *llm;
    const char *embedding;
    const char *tokenizer;
    const char *system_prompt;
    const char *user_prompt;
    int32_t max_new_tokens;
    float temperature;
    float top_p;
    int32_t seed;
    const char *language;
    int32_t itn;
    const char *hotwords;
};

// Four pointers end at 32 and five 4-byte numbers at 52. A gap of 4 puts hotwords at 56, for 64
// bytes in all.
struct SherpaOnnxOfflineQwen3ASRModelConfig
{
    const char *conv_frontend;
    const char *encoder;
    const char *decoder;
    const char *tokenizer;
    int32_t max_total_len;
    int32_t max_new_tokens;
    float temperature;
    float top_p;
    int32_t seed;
    const char *hotwords;
};

// Three pointers and two integers fill 32 bytes exactly.
struct SherpaOnnxOfflineCohereTranscribeModelConfig
{
    const char *encoder;
    const char *decoder;
    const char *language;
    int32_t use_punct;
    int32_t use_itn;
};

// The float ends at byte 12 and the struct is padded to 16, which is why decoding_method follows
// at 528 and not at 524.
struct SherpaOnnxOfflineLMConfig
{
    const char *model;
    float scale;
};

struct SherpaOnnxHomophoneReplacerConfig
{
    const char *dict_dir;
    const char *lexicon;
    const char *rule_fsts;
};

// Has a slot for each model family, of which the engine fills only transducer, besides tokens,
// num_threads, provider and model_type. The unused slots must still be present at full size, since
// they fix the offsets of the later ones: whisper starts at 40 and takes 48 bytes, so tdnn starts
// at 88.
struct SherpaOnnxOfflineModelConfig
{
    SherpaOnnxOfflineTransducerModelConfig transducer;
    SherpaOnnxOnePathConfig paraformer;
    SherpaOnnxOnePathConfig nemo_ctc;
    SherpaOnnxOfflineWhisperModelConfig whisper;
    SherpaOnnxOnePathConfig tdnn;
    const char *tokens;
    int32_t num_threads;
    int32_t debug;
    const char *provider;
    const char *model_type;
    const char *modeling_unit;
    const char *bpe_vocab;
    const char *telespeech_ctc;
    SherpaOnnxOfflineSenseVoiceModelConfig sense_voice;
    SherpaOnnxOfflineMoonshineModelConfig moonshine;
    SherpaOnnxOfflineFireRedAsrModelConfig fire_red_asr;
    SherpaOnnxOnePathConfig dolphin;
    SherpaOnnxOnePathConfig zipformer_ctc;
    SherpaOnnxOfflineCanaryModelConfig canary;
    SherpaOnnxOnePathConfig wenet_ctc;
    SherpaOnnxOnePathConfig omnilingual;
    SherpaOnnxOnePathConfig medasr;
    SherpaOnnxOfflineFunASRNanoModelConfig funasr_nano;
    SherpaOnnxOnePathConfig fire_red_asr_ctc;
    SherpaOnnxOfflineQwen3ASRModelConfig qwen3_asr;
    SherpaOnnxOfflineCohereTranscribeModelConfig cohere_transcribe;
};

// The whole argument of recogniser creation. It has to be zeroed before single fields are set,
// since a leftover stack value in an unset pointer would be read as a string. The nested configs
// are held by value: 8 bytes of features and 504 of model put lm_config at 512.
struct SherpaOnnxOfflineRecognizerConfig
{
    SherpaOnnxFeatureConfig feat_config;
    SherpaOnnxOfflineModelConfig model_config;
    SherpaOnnxOfflineLMConfig lm_config;
    const char *decoding_method;
    int32_t max_active_paths;
    const char *hotwords_file;
    float hotwords_score;
    const char *rule_fsts;
    const char *rule_fars;
    float blank_penalty;
    SherpaOnnxHomophoneReplacerConfig hr;
};

// Filled by the library and only read here, hence the const pointers. The strings and arrays are
// reached through the result, so whatever is needed must be copied before the result is destroyed.
// The engine reads text alone and treats a null one as empty.
struct SherpaOnnxOfflineRecognizerResult
{
    const char *text;
    const float *timestamps;
    int32_t count;
    const char *tokens;
    const char *const *tokens_arr;
    const char *json;
    const char *lang;
    const char *emotion;
    const char *event;
    const float *durations;
    const float *ys_log_probs;
    const float *segment_timestamps;
    const float *segment_durations;
    const char *segment_texts;
    const char *const *segment_texts_arr;
    int32_t segment_count;
};

// Opaque handles: the callers hold pointers to them and hand them back, and their contents are not
// described here.
struct SherpaOnnxOfflineRecognizer;
struct SherpaOnnxOfflineStream;

// Declared without noexcept: the library lets C++ exceptions out of some of these (a corrupt
// model file during creation, a failure inside decoding), and the engine catches them.
const SherpaOnnxOfflineRecognizer *SherpaOnnxCreateOfflineRecognizer(const SherpaOnnxOfflineRecognizerConfig *config);
// The engine calls this from its recogniser's destructor, once for each recogniser created.
void SherpaOnnxDestroyOfflineRecognizer(const SherpaOnnxOfflineRecognizer *recognizer);
// A stream carries one recording. The engine makes a new one for each call, so no decoder state
// passes from one recording to the next.
const SherpaOnnxOfflineStream *SherpaOnnxCreateOfflineStream(const SherpaOnnxOfflineRecognizer *recognizer);
void SherpaOnnxDestroyOfflineStream(const SherpaOnnxOfflineStream *stream);
// The count n is a 32-bit number of floats, not of bytes, so a longer vector has to be refused
// before its size is narrowed. Samples must be handed over before decoding.
void SherpaOnnxAcceptWaveformOffline(const SherpaOnnxOfflineStream *stream, int32_t sample_rate,
                                     const float *samples, int32_t n);
void SherpaOnnxDecodeOfflineStream(const SherpaOnnxOfflineRecognizer *recognizer,
                                   const SherpaOnnxOfflineStream *stream);
// Meaningful after decoding. The returned result is the caller's to release with the function
// below.
const SherpaOnnxOfflineRecognizerResult *SherpaOnnxGetOfflineStreamResult(const SherpaOnnxOfflineStream *stream);
void SherpaOnnxDestroyOfflineRecognizerResult(const SherpaOnnxOfflineRecognizerResult *result);
// The engine compares this text with its required version before it passes any struct to the
// library.
const char *SherpaOnnxGetVersionStr();
const char *SherpaOnnxGetGitSha1();

} // extern "C"

// The layout of the 1.13.8 binary.
static_assert(sizeof(void *) == 8, "the layout below is that of the x86_64 library");
// Sizes of the nested structs. One that is off would move every later member of the struct that
// holds it.
static_assert(sizeof(SherpaOnnxFeatureConfig) == 8);
static_assert(sizeof(SherpaOnnxOfflineTransducerModelConfig) == 24);
static_assert(sizeof(SherpaOnnxOnePathConfig) == 8);
static_assert(sizeof(SherpaOnnxOfflineWhisperModelConfig) == 48);
static_assert(sizeof(SherpaOnnxOfflineSenseVoiceModelConfig) == 24);
static_assert(sizeof(SherpaOnnxOfflineMoonshineModelConfig) == 40);
static_assert(sizeof(SherpaOnnxOfflineFireRedAsrModelConfig) == 16);
static_assert(sizeof(SherpaOnnxOfflineCanaryModelConfig) == 40);
static_assert(sizeof(SherpaOnnxOfflineFunASRNanoModelConfig) == 88);
static_assert(sizeof(SherpaOnnxOfflineQwen3ASRModelConfig) == 64);
static_assert(sizeof(SherpaOnnxOfflineCohereTranscribeModelConfig) == 32);
static_assert(sizeof(SherpaOnnxOfflineLMConfig) == 16);
static_assert(sizeof(SherpaOnnxHomophoneReplacerConfig) == 24);

// The offsets are checked as well as the size, because two exchanged members of equal size would
// leave the total at 504. The last member starts at 472 and takes 32 bytes, which gives that
// total.
static_assert(sizeof(SherpaOnnxOfflineModelConfig) == 504);
static_assert(offsetof(SherpaOnnxOfflineModelConfig, transducer) == 0);
static_assert(offsetof(SherpaOnnxOfflineModelConfig, paraformer) == 24);
static_assert(offsetof(SherpaOnnxOfflineModelConfig, nemo_ctc) == 32);
static_assert(offsetof(SherpaOnnxOfflineModelConfig, whisper) == 40);
static_assert(offsetof(SherpaOnnxOfflineModelConfig, tdnn) == 88);
static_assert(offsetof(SherpaOnnxOfflineModelConfig, tokens) == 96);
static_assert(offsetof(SherpaOnnxOfflineModelConfig, num_threads) == 104);
static_assert(offsetof(SherpaOnnxOfflineModelConfig, debug) == 108);
static_assert(offsetof(SherpaOnnxOfflineModelConfig, provider) == 112);
static_assert(offsetof(SherpaOnnxOfflineModelConfig, model_type) == 120);
static_assert(offsetof(SherpaOnnxOfflineModelConfig, modeling_unit) == 128);
static_assert(offsetof(SherpaOnnxOfflineModelConfig, bpe_vocab) == 136);
static_assert(offsetof(SherpaOnnxOfflineModelConfig, telespeech_ctc) == 144);
static_assert(offsetof(SherpaOnnxOfflineModelConfig, sense_voice) == 152);
static_assert(offsetof(SherpaOnnxOfflineModelConfig, moonshine) == 176);
static_assert(offsetof(SherpaOnnxOfflineModelConfig, fire_red_asr) == 216);
static_assert(offsetof(SherpaOnnxOfflineModelConfig, dolphin) == 232);
static_assert(offsetof(SherpaOnnxOfflineModelConfig, zipformer_ctc) == 240);
static_assert(offsetof(SherpaOnnxOfflineModelConfig, canary) == 248);
static_assert(offsetof(SherpaOnnxOfflineModelConfig, wenet_ctc) == 288);
static_assert(offsetof(SherpaOnnxOfflineModelConfig, omnilingual) == 296);
static_assert(offsetof(SherpaOnnxOfflineModelConfig, medasr) == 304);
static_assert(offsetof(SherpaOnnxOfflineModelConfig, funasr_nano) == 312);
static_assert(offsetof(SherpaOnnxOfflineModelConfig, fire_red_asr_ctc) == 400);
static_assert(offsetof(SherpaOnnxOfflineModelConfig, qwen3_asr) == 408);
static_assert(offsetof(SherpaOnnxOfflineModelConfig, cohere_transcribe) == 472);

// Two gaps of 4 bytes lie after max_active_paths and hotwords_score, as each is followed by a
// pointer: 536 plus 4 is 540, but hotwords_file starts at 544. A third follows blank_penalty, so
// hr starts at 584 and ends at 608.
static_assert(sizeof(SherpaOnnxOfflineRecognizerConfig) == 608);
static_assert(offsetof(SherpaOnnxOfflineRecognizerConfig, feat_config) == 0);
static_assert(offsetof(SherpaOnnxOfflineRecognizerConfig, model_config) == 8);
static_assert(offsetof(SherpaOnnxOfflineRecognizerConfig, lm_config) == 512);
static_assert(offsetof(SherpaOnnxOfflineRecognizerConfig, decoding_method) == 528);
static_assert(offsetof(SherpaOnnxOfflineRecognizerConfig, max_active_paths) == 536);
static_assert(offsetof(SherpaOnnxOfflineRecognizerConfig, hotwords_file) == 544);
static_assert(offsetof(SherpaOnnxOfflineRecognizerConfig, hotwords_score) == 552);
static_assert(offsetof(SherpaOnnxOfflineRecognizerConfig, rule_fsts) == 560);
static_assert(offsetof(SherpaOnnxOfflineRecognizerConfig, rule_fars) == 568);
static_assert(offsetof(SherpaOnnxOfflineRecognizerConfig, blank_penalty) == 576);
static_assert(offsetof(SherpaOnnxOfflineRecognizerConfig, hr) == 584);

// Here the library writes and this side reads, so a wrong offset would yield a stray pointer. The
// gap after count moves tokens from 20 to 24, and segment_count ends at 124, padded to 128.
static_assert(sizeof(SherpaOnnxOfflineRecognizerResult) == 128);
static_assert(offsetof(SherpaOnnxOfflineRecognizerResult, text) == 0);
static_assert(offsetof(SherpaOnnxOfflineRecognizerResult, timestamps) == 8);
static_assert(offsetof(SherpaOnnxOfflineRecognizerResult, count) == 16);
static_assert(offsetof(SherpaOnnxOfflineRecognizerResult, tokens) == 24);
static_assert(offsetof(SherpaOnnxOfflineRecognizerResult, tokens_arr) == 32);
static_assert(offsetof(SherpaOnnxOfflineRecognizerResult, json) == 40);
static_assert(offsetof(SherpaOnnxOfflineRecognizerResult, lang) == 48);
static_assert(offsetof(SherpaOnnxOfflineRecognizerResult, emotion) == 56);
static_assert(offsetof(SherpaOnnxOfflineRecognizerResult, event) == 64);
static_assert(offsetof(SherpaOnnxOfflineRecognizerResult, durations) == 72);
static_assert(offsetof(SherpaOnnxOfflineRecognizerResult, ys_log_probs) == 80);
static_assert(offsetof(SherpaOnnxOfflineRecognizerResult, segment_timestamps) == 88);
static_assert(offsetof(SherpaOnnxOfflineRecognizerResult, segment_durations) == 96);
static_assert(offsetof(SherpaOnnxOfflineRecognizerResult, segment_texts) == 104);
static_assert(offsetof(SherpaOnnxOfflineRecognizerResult, segment_texts_arr) == 112);
static_assert(offsetof(SherpaOnnxOfflineRecognizerResult, segment_count) == 120);
