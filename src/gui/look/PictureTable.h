#pragma once
// The one list of embedded pictures: the art generator draws from it and the
// look names the embedded blocks through it. Sizes are picture pixels (drawn at
// half). Plain macros, so this header needs neither JUCE nor the resource table.
//
// TV8_PIC_PAIR(value, name, offFile, onFile, w, h, word)  a button with OFF and ON pictures
// TV8_PIC_ONE(value, name, file, w, h, word)               a button with one picture
// The word is the upper-case label the picture carries; empty where the look draws it.
#define TV8_PICTURES(TV8_PIC_PAIR, TV8_PIC_ONE)                                      \
    TV8_PIC_PAIR(1, ConnectMidi, connectmidiOFF, connectmidiON, 152, 40, "CONNECT MIDI") \
    TV8_PIC_PAIR(2, Clear, clearOFF, clearON, 114, 40, "CLEAR")                      \
    TV8_PIC_ONE(3, FilePresets, FilePresets, 174, 40, "FILE")                        \
    TV8_PIC_PAIR(4, Panic, PanicOFF, PanicON, 114, 40, "PANIC")                      \
    TV8_PIC_ONE(5, ImportPresets, ImportPresets, 122, 40, "IMPORT")                  \
    TV8_PIC_ONE(6, ExportPresets, ExportPresets, 122, 40, "EXPORT")                  \
    TV8_PIC_PAIR(7, Arp, ArpOFF, ArpON, 130, 101, "ARP")                             \
    TV8_PIC_PAIR(8, Melody, MelodyOFF, MelodyON, 130, 101, "MELODY")                 \
    TV8_PIC_PAIR(9, Chord, ChordOFF, ChordON, 130, 101, "CHORD")                     \
    TV8_PIC_PAIR(10, Simple, SimpleOFF, SimpleON, 118, 44, "SIMPLE")                 \
    TV8_PIC_PAIR(11, Musical, MusicalOFF, MusicalON, 118, 44, "MUSICAL")             \
    TV8_PIC_PAIR(12, Keep, KeepOFF, KeepON, 206, 56, "KEEP")                         \
    TV8_PIC_PAIR(13, Osc, OSCoff, OSCon, 118, 44, "")                                \
    TV8_PIC_PAIR(14, Mutate, MutateOFF, MutateON, 114, 42, "MUTATE")                 \
    TV8_PIC_PAIR(15, Reset, ResetOFF, ResetON, 114, 40, "RESET")                     \
    TV8_PIC_ONE(16, Undo, Undo, 120, 40, "UNDO")                                     \
    TV8_PIC_PAIR(17, Advanced, AdvancedOFF, AdvancedON, 133, 44, "ADVANCED")         \
    TV8_PIC_ONE(18, Copy, Copy, 90, 41, "COPY")                                      \
    TV8_PIC_ONE(19, Paste, Paste, 90, 41, "PASTE")                                   \
    TV8_PIC_PAIR(20, Capture, CAPoFF, CAPoN, 129, 52, "EVOLVE")                      \
    TV8_PIC_ONE(21, Apply, Apply, 122, 40, "APPLY")                                  \
    TV8_PIC_ONE(22, Hit, HIT, 91, 32, "HIT")                                         \
    TV8_PIC_ONE(23, Stir, Stir, 122, 40, "STIR")                                     \
    TV8_PIC_ONE(24, Empty, EMPTY, 122, 40, "EMPTY")                                  \
    TV8_PIC_ONE(25, CauldronKeep, KEEP, 122, 40, "KEEP")                             \
    TV8_PIC_ONE(26, CauldronUndo, CauldronUndo, 122, 40, "UNDO")                     \
    TV8_PIC_PAIR(27, About, AboutOFF, AboutON, 114, 40, "ABOUT")                     \
    TV8_PIC_ONE(28, Presets, Presets, 219, 40, "")

// TV8_CAP(value, name, file, w, h)
#define TV8_CAPS(TV8_CAP)                          \
    TV8_CAP(1, Master, KnobMaster, 157, 157)       \
    TV8_CAP(2, Lower, LowerKnob, 59, 59)           \
    TV8_CAP(3, Mid, MidKnob, 100, 101)             \
    TV8_CAP(4, DrumDelay, DelayKnobDrums, 100, 101) \
    TV8_CAP(5, DrumMid, MidKnobDrums, 61, 61)      \
    TV8_CAP(6, DrumLow, LowKnobDrums, 34, 34)

// TV8_PANEL(name, file, w, h)
#define TV8_PANELS(TV8_PANEL)                                  \
    TV8_PANEL(Tavrin8, Panel_Tavrin8, 1754, 1277)              \
    TV8_PANEL(Twist, Panel_Twist_it, 1754, 321)                \
    TV8_PANEL(Cauldron, Panel_Magic_Cauldron, 1754, 322)       \
    TV8_PANEL(PianoRoll, Panel_Pianlo_Roll, 1754, 2076)
