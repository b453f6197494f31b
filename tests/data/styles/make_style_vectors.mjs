// Writes style_node.json: the value in style_input.json as node formats a style file,
// JSON.stringify(v, null, 1) with every "\n" replaced by "\r\n" and no byte-order mark.
// Run from this folder: node make_style_vectors.mjs
import { readFileSync, writeFileSync } from "node:fs";

const v = JSON.parse(readFileSync("style_input.json", "utf8"));
writeFileSync("style_node.json", JSON.stringify(v, null, 1).replace(/\n/g, "\r\n"));
