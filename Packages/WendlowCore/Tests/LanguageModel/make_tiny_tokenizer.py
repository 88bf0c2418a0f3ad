#!/usr/bin/python3
"""Writes data/tokenizer-tiny.json: a tokenizer.json of the Qwen layout with the 256 byte
symbols, a few merges (hello, " wor") and four added tokens. Used by the loader tests and as
the seed of the tokenizer fuzzer."""
import json
import os

# The GPT-2 byte-to-unicode alphabet.
bs = list(range(ord("!"), ord("~") + 1)) + list(range(ord("¡"), ord("¬") + 1)) + list(range(ord("®"), ord("ÿ") + 1))
cs = bs[:]
n = 0
for b in range(256):
    if b not in bs:
        bs.append(b)
        cs.append(256 + n)
        n += 1
alphabet = dict(zip(bs, cs))

vocab = {chr(alphabet[b]): b for b in range(256)}
merges = [["h", "e"], ["l", "l"], ["he", "ll"], ["hell", "o"], ["Ġ", "w"], ["o", "r"], ["Ġw", "or"]]
next_id = 256
for a, b in merges:
    vocab[a + b] = next_id
    next_id += 1
added = []
for content, special in [("<|endoftext|>", True), ("<|im_start|>", True), ("<|im_end|>", True), ("<think>", False)]:
    added.append({"id": next_id, "content": content, "single_word": False, "lstrip": False, "rstrip": False,
                  "normalized": False, "special": special})
    next_id += 1

pattern = ("(?i:'s|'t|'re|'ve|'m|'ll|'d)|[^\\r\\n\\p{L}\\p{N}]?\\p{L}+|\\p{N}| ?[^\\s\\p{L}\\p{N}]+[\\r\\n]*"
           "|\\s*[\\r\\n]+|\\s+(?!\\S)|\\s+")
byte_level = {"type": "ByteLevel", "add_prefix_space": False, "trim_offsets": False, "use_regex": False}
doc = {
    "version": "1.0", "truncation": None, "padding": None, "added_tokens": added,
    "normalizer": {"type": "NFC"},
    "pre_tokenizer": {"type": "Sequence", "pretokenizers": [
        {"type": "Split", "pattern": {"Regex": pattern}, "behavior": "Isolated", "invert": False}, byte_level]},
    "post_processor": byte_level,
    "decoder": byte_level,
    "model": {"type": "BPE", "dropout": None, "unk_token": None, "continuing_subword_prefix": "",
              "end_of_word_suffix": "", "fuse_unk": False, "byte_fallback": False, "ignore_merges": False,
              "vocab": vocab, "merges": merges},
}
here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "data", "tokenizer-tiny.json"), "w", encoding="utf-8") as f:
    json.dump(doc, f, ensure_ascii=False)
