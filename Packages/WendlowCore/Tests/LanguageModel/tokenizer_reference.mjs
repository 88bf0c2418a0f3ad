// Reference token ids from @huggingface/tokenizers for the tokenizer tests.
// Usage: node tokenizer_reference.mjs <node_modules folder> <tokenizer.json> <tokenizer_config.json>
// Reads a JSON array of requests on stdin, each {"encode": text} or
// {"decode": [ids], "skipSpecial": bool}, and writes a JSON array of answers
// (an id array for encode, a string for decode) on stdout.
import { readFileSync } from "node:fs";
import { pathToFileURL } from "node:url";
import path from "node:path";

const [nodeModules, tokenizerPath, configPath] = process.argv.slice(2);
const entry = path.join(nodeModules, "@huggingface/tokenizers/dist/tokenizers.mjs");
const { Tokenizer } = await import(pathToFileURL(entry).href);

const tokenizer = new Tokenizer(
  JSON.parse(readFileSync(tokenizerPath, "utf8")),
  JSON.parse(readFileSync(configPath, "utf8")),
);
const requests = JSON.parse(readFileSync(0, "utf8"));
const answers = requests.map((r) => {
  if ("encode" in r) return tokenizer.encode(r.encode, { add_special_tokens: false }).ids;
  return tokenizer.decode(r.decode, { skip_special_tokens: !!r.skipSpecial });
});
process.stdout.write(JSON.stringify(answers));
