// Remakes sound_texts.txt: node's JSON.stringify(..., null, 2) + "\n" of the
// sound objects that SoundFileTest.cpp builds, one after another, each ended
// by a line "====". Run: node gen_sound_texts.mjs > sound_texts.txt
const awkward = [1e-7, 0.1 + 0.2, -0, 1e21];
const sounds = [
  // All pads centred (one at -0), no override: version 1.
  {format: "tavrin8.sound", version: 1, name: "Odd numbers", engine: "ulvara",
   tags: ["lead", "bright"],
   params: {a: awkward[0], b: awkward[1], c: awkward[2], d: awkward[3]},
   macros: [{name: "Bright", value: awkward[0],
             targets: [{param: "a", at0: awkward[2], at1: awkward[1]}]}]},
  // One pad moved: version 2 with all four pads, no overrides member.
  {format: "tavrin8.sound", version: 2, name: "", engine: "brown", tags: [],
   params: {}, macros: [],
   pads: {tone: [awkward[0], 0], space: [0, 0], motion: [0, -1], shape: [0, 0]}},
  // Centred pads with overrides: version 2, four [0, 0] pairs.
  {format: "tavrin8.sound", version: 2, name: "Lead: A/B", engine: "vudid", tags: ["keys"],
   params: {trim: 0.5}, macros: [],
   pads: {tone: [0, 0], space: [0, 0], motion: [0, 0], shape: [0, 0]},
   padOverrides: {tone: {left: {mirror: true}},
                  motion: {right: {assign: [{param: "x", amount: -awkward[1]}]},
                           down: {assign: []}}}},
];
for (const s of sounds)
  process.stdout.write(JSON.stringify(JSON.parse(JSON.stringify(s)), null, 2) + "\n====\n");
