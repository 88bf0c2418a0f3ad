#!/usr/bin/python3
"""Makes the tiny Parakeet-shaped TDT transducers the SpeechKit tests load through the real
speech engine. Run with Debian's python3 (python3-torch, python3-onnx):

    /usr/bin/python3 generate.py

Writes three model folders next to this script, each with encoder.int8.onnx, decoder.int8.onnx,
joiner.int8.onnx, tokens.txt and manifest.json (size and SHA-256 of every file):

- random/      random weights: stable nonsense text.
- predictable/ hand-set weights: a stretch of audio with broadband energy gives the word "hello"
               once, silence gives no text at all.
- wrong-shape/ the predictable encoder with a joiner that expects a wider encoder frame: it loads,
               and recognition fails inside the engine.
"""
import hashlib
import json
import os

import onnx
import torch

torch.manual_seed(20261215)
HERE = os.path.dirname(os.path.abspath(__file__))
FEAT_DIM = 128
SUBSAMPLING = 4
DURATIONS = 5  # frame skips 0..4
TOKENS = ["<unk>", "\u2581hello", "\u2581world", "s"]  # the blank comes last
VOCAB = len(TOKENS)  # without the blank
BLANK = VOCAB
WORD = 1


class RandomEncoder(torch.nn.Module):
    def __init__(self, dim):
        super().__init__()
        self.conv = torch.nn.Conv1d(FEAT_DIM, dim, kernel_size=SUBSAMPLING, stride=SUBSAMPLING)

    def forward(self, features, lengths):
        return torch.tanh(self.conv(features)), lengths // SUBSAMPLING


class EnergyEncoder(torch.nn.Module):
    """Channel 0 rises above zero on frames whose loudest mel band is well above silence."""

    def forward(self, features, lengths):
        loudest = torch.amax(features, dim=1, keepdim=True)
        pooled = torch.nn.functional.max_pool1d(loudest, SUBSAMPLING, SUBSAMPLING)
        energy = (pooled + 5.0) / 5.0
        return torch.cat([energy, torch.ones_like(energy)], dim=1), lengths // SUBSAMPLING


class RandomDecoder(torch.nn.Module):
    def __init__(self, hidden, layers):
        super().__init__()
        self.embed = torch.nn.Embedding(VOCAB + 1, hidden)
        self.rnn = torch.nn.LSTM(hidden, hidden, num_layers=layers)

    def forward(self, targets, target_length, h, c):
        x = self.embed(targets.long()).transpose(0, 1)  # (U=1, B=1, H)
        y, (h2, c2) = self.rnn(x, (h, c))
        return y.permute(1, 2, 0), target_length + 0, h2, c2


class LastTokenDecoder(torch.nn.Module):
    """Output [1, 0] before any token has been emitted (the start symbol is the blank), [0, 1] after."""

    def forward(self, targets, target_length, h, c):
        started = (targets != BLANK).float().reshape(1, 1, 1)
        out = torch.cat([1.0 - started, started], dim=1)
        return out, target_length + 0, h + 0.0, c + 0.0


class RandomJoiner(torch.nn.Module):
    def __init__(self, enc_dim, dec_dim):
        super().__init__()
        self.enc = torch.nn.Linear(enc_dim, 16)
        self.dec = torch.nn.Linear(dec_dim, 16)
        self.out = torch.nn.Linear(16, VOCAB + 1 + DURATIONS)

    def forward(self, encoder_out, decoder_out):
        e = self.enc(encoder_out.transpose(1, 2))
        d = self.dec(decoder_out.transpose(1, 2))
        return self.out(torch.tanh(e + d)).unsqueeze(1)  # (1, 1, 1, V + 1 + durations)


class WordJoiner(torch.nn.Module):
    """The word wins on an energetic frame until it has been emitted once; otherwise the blank.
    Every frame moves on by one (duration index 1)."""

    def __init__(self, enc_dim=2):
        super().__init__()
        self.pick = torch.nn.Linear(enc_dim, 1, bias=False)
        with torch.no_grad():
            self.pick.weight.zero_()
            self.pick.weight[0, 0] = 1.0

    def forward(self, encoder_out, decoder_out):
        energy = self.pick(encoder_out.transpose(1, 2)).reshape(1)
        fresh, started = decoder_out[0, 0, 0], decoder_out[0, 1, 0]
        word = torch.relu(energy) * fresh * 10.0 - started * 10.0
        token_part = torch.full((VOCAB + 1,), -100.0)
        mask_word = torch.zeros(VOCAB + 1)
        mask_word[WORD] = 1.0
        mask_blank = torch.zeros(VOCAB + 1)
        mask_blank[BLANK] = 1.0
        tokens = token_part * (1 - mask_word - mask_blank) + mask_word * word + mask_blank * 1.0
        durations = torch.tensor([0.0, 1.0, 0.0, 0.0, 0.0])
        return torch.cat([tokens, durations]).reshape(1, 1, 1, VOCAB + 1 + DURATIONS)


def export(module, args, names, outputs, path, dynamic, metadata=None):
    torch.onnx.export(module, args, path, input_names=names, output_names=outputs,
                      dynamic_axes=dynamic, opset_version=13)
    model = onnx.load(path)
    model.producer_name = "wendlow-tiny-tdt"
    if metadata:
        for key, value in metadata.items():
            entry = model.metadata_props.add()
            entry.key, entry.value = key, str(value)
    onnx.save(model, path)


def write_model(folder, encoder, decoder, joiner, enc_dim, hidden, layers):
    os.makedirs(folder, exist_ok=True)
    frames = 64
    features = torch.randn(1, FEAT_DIM, frames)
    lengths = torch.tensor([frames], dtype=torch.int64)
    export(encoder, (features, lengths), ["audio_signal", "length"], ["outputs", "encoded_lengths"],
           os.path.join(folder, "encoder.int8.onnx"),
           {"audio_signal": {0: "B", 2: "T"}, "length": {0: "B"}, "outputs": {0: "B", 2: "T2"},
            "encoded_lengths": {0: "B"}},
           {"vocab_size": VOCAB, "subsampling_factor": SUBSAMPLING, "pred_rnn_layers": layers,
            "pred_hidden": hidden, "feat_dim": FEAT_DIM, "normalize_type": "",
            "url": "tiny-tdt-for-tests", "model_type": "EncDecRNNTBPEModel"})
    targets = torch.tensor([[BLANK]], dtype=torch.int32)
    target_length = torch.tensor([1], dtype=torch.int32)
    h = torch.zeros(layers, 1, hidden)
    c = torch.zeros(layers, 1, hidden)
    export(decoder, (targets, target_length, h, c), ["targets", "target_length", "states_h", "states_c"],
           ["outputs", "prednet_lengths", "next_h", "next_c"], os.path.join(folder, "decoder.int8.onnx"), None)
    export(joiner, (torch.zeros(1, enc_dim, 1), torch.zeros(1, hidden, 1)), ["encoder_outputs", "decoder_outputs"],
           ["outputs"], os.path.join(folder, "joiner.int8.onnx"), None)
    with open(os.path.join(folder, "tokens.txt"), "w", encoding="utf-8") as out:
        for index, token in enumerate(TOKENS + ["<blk>"]):
            out.write(f"{token} {index}\n")
    files = []
    for name in ["encoder.int8.onnx", "decoder.int8.onnx", "joiner.int8.onnx", "tokens.txt"]:
        with open(os.path.join(folder, name), "rb") as f:
            data = f.read()
        files.append({"name": name, "size": len(data), "sha256": hashlib.sha256(data).hexdigest()})
    with open(os.path.join(folder, "manifest.json"), "w", encoding="utf-8") as out:
        json.dump({"files": files}, out, indent=2)
        out.write("\n")


def main():
    write_model(os.path.join(HERE, "random"), RandomEncoder(8), RandomDecoder(8, 1), RandomJoiner(8, 8), 8, 8, 1)
    write_model(os.path.join(HERE, "predictable"), EnergyEncoder(), LastTokenDecoder(), WordJoiner(), 2, 2, 1)
    write_model(os.path.join(HERE, "wrong-shape"), EnergyEncoder(), LastTokenDecoder(), WordJoiner(3), 3, 2, 1)


if __name__ == "__main__":
    main()
