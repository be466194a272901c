// The pictures of the launcher's built-in installation icons, drawn by the page as 8 x 8 pixel
// art (a block as a cube of its texture), and their names in the page's language. The launcher writes each built-in icon into the
// icons folder under its file name; an icon whose file has one of these names is drawn from here.
import type { MessageKey } from "../i18n/locales/ru-RU";

export interface Picture {
  key: MessageKey;
  /** Eight rows of eight letters; "." is transparent, every other letter a colour of `palette`. */
  rows: string[];
  palette: Record<string, string>;
  /** A block: drawn as a cube whose two sides show `rows` and whose top shows `top` (else `rows`). */
  cube?: boolean;
  top?: string[];
}

// Three-tone textures shared by the plain blocks: a base (a), a dark (b) and a light (c) tone.
const SPECKLE = ["abaacaba", "aacabaac", "baaaacab", "acabaaaa", "aaacabca", "cabaaaba", "aaabacaa", "bacaabac"];
const LEAVES = ["ab.acab.", "acabaa.a", ".aaabcab", "acab.aaa", "aba.acab", "caaabaa.", "a.cabaca", "abaa.aab"];
// A block of a mineral: a dark frame, a mid tone with a light diagonal shine.
const MINERAL = ["dddddddd", "dwmmmmld", "dmwmmlmd", "dmmmlmmd", "dmmlmmmd", "dmlmmwmd", "dlmmmmwd", "dddddddd"];
const tones = (a: string, b: string, c: string) => ({ a, b, c });
const mineral = (d: string, m: string, l: string, w: string) => ({ d, m, l, w });

const STONE = tones("#8f8f8f", "#747474", "#a8a8a8");
const DIRT = { d: "#8b5a2b", D: "#6b4420", s: "#a0703f" };

export const BUILTIN_ICONS: Record<string, Picture> = {
  "allay.gif": {
    key: "icon.allay",
    rows: ["..bbbb..", ".bbbbbb.", ".bkbbkb.", "..bbbb..", "wwbBBbww", ".wbBBbw.", "..bBBb..", "...bb..."],
    palette: { b: "#62c8f2", B: "#3aa0d8", k: "#123a5a", w: "#d8f4ff" },
  },
  "anvil.png": {
    key: "icon.anvil",
    rows: ["........", "llllllll", "aaaaaaaA", "..aaaA..", "...aA...", "..aaaA..", ".aaaaaA.", ".AAAAAA."],
    palette: { l: "#8a8a8a", a: "#5a5a5a", A: "#3a3a3a" },
  },
  "barrier.png": {
    key: "icon.barrier",
    rows: ["..rrrr..", ".rr...r.", "r.rr...r", "r..rr..r", "r...rr.r", "r....rrr", ".r....rr", "..rrrr.."],
    palette: { r: "#e02424" },
  },
  "bee.gif": {
    key: "icon.bee",
    rows: ["...w.w..", "..wwwww.", ".yykyyk.", "yeykyyky", "yyykyykk", ".yykyyk.", "..s..s..", "........"],
    palette: { y: "#f2c830", k: "#4a3418", e: "#111111", s: "#2a2a2a", w: "#dcecff" },
  },
  "block.gif": {
    key: "icon.block",
    rows: ["..tttt..", "tttTtttt", "llllrrrr", "lLllrRrr", "llllrrrr", "llLlrrRr", ".lllrrr.", "..llrr.."],
    palette: { t: "#7cbd4a", T: "#5d9e34", l: "#8b5a2b", L: "#a0703f", r: "#6b4420", R: "#574016" },
  },
  "bookshelf.png": {
    key: "icon.bookshelf",
    cube: true,
    rows: ["wwwwwwww", "rbgkybrg", "rbgkybrg", "wwwwwwww", "gyrbkgyb", "gyrbkgyb", "gyrbkgyb", "wwwwwwww"],
    top: ["wwwwwwww", "wwwkwwww", "kkkkkkkk", "wwwwwwkw", "wwwwwwww", "kkkkkkkk", "wkwwwwww", "wwwwwwww"],
    palette: { w: "#b8945f", k: "#5c3d1e", r: "#a83232", b: "#3a5ab8", g: "#3a9a50", y: "#c8a832" },
  },
  "campfire.gif": {
    key: "icon.campfire",
    rows: ["...y....", "..yoy...", "..ooyo..", ".oyooyo.", "..oyyo..", "bbbbbbbb", ".BkkkkB.", "bbbbbbbb"],
    palette: { y: "#ffd84a", o: "#f08020", b: "#6b4f2a", B: "#4a3418", k: "#2a2a2a" },
  },
  "cherry_leaves.png": { key: "icon.cherry_leaves", cube: true, rows: LEAVES, palette: tones("#f2aacb", "#de86b2", "#fbd6e6") },
  "chest.png": {
    key: "icon.chest",
    rows: ["oooooooo", "obbbbbbo", "obBBBBbo", "oooyyooo", "obbykbbo", "obbbbbbo", "obBBBBbo", "oooooooo"],
    palette: { o: "#3a2410", b: "#b0722e", B: "#8b5420", y: "#d8d8d8", k: "#4a4a4a" },
  },
  "coal_ore.png": {
    key: "icon.coal_ore",
    cube: true,
    rows: ["aakkacab", "akkkabaa", "baaaacab", "acabakka", "aaacakkk", "kkbaaaba", "kkkbacaa", "bacaabac"],
    palette: { ...STONE, k: "#222222" },
  },
  "cobblestone.png": {
    key: "icon.cobblestone",
    cube: true,
    rows: ["kclkkclk", "clllkcll", "kckklcck", "lckcclkk", "cclkkccl", "kkcckclk", "clckclcc", "kckkkcck"],
    palette: { k: "#555555", c: "#8f8f8f", l: "#b4b4b4" },
  },
  "command_block.png": {
    key: "icon.command_block",
    cube: true,
    rows: ["OOOOOOOO", "OooooooO", "OokgggoO", "OogkggoO", "OokgggoO", "OoggggoO", "OooooooO", "OOOOOOOO"],
    palette: { O: "#9a6434", o: "#c88a50", g: "#8a8a8a", k: "#2a2a2a" },
  },
  "copper_block.png": { key: "icon.copper_block", cube: true, rows: MINERAL, palette: mineral("#8a4428", "#c8693f", "#dc8a5a", "#f4b48a") },
  "crafting_table.png": {
    key: "icon.crafting_table",
    cube: true,
    rows: ["kkkkkkkk", "wwwwwwww", "wggwwggg", "wggwwwhw", "wwhwwwhw", "wwhwwwww", "wwwwwwww", "kkkkkkkk"],
    top: ["wwkwwkww", "wwkwwkww", "kkkkkkkk", "wwkwwkww", "wwkwwkww", "kkkkkkkk", "wwkwwkww", "wwkwwkww"],
    palette: { w: "#c49a5c", k: "#5c3d1e", g: "#8a8a8a", h: "#7a5228" },
  },
  "creeper_head.png": {
    key: "icon.creeper_head",
    rows: ["gGggGggg", "gkkggkkg", "gkkggkkg", "gggkkggg", "ggkkkkgg", "ggkkkkgg", "ggkggkgg", "GggGggGg"],
    palette: { g: "#5cb85c", G: "#3e8e3e", k: "#111111" },
  },
  "diamond_block.png": { key: "icon.diamond_block", cube: true, rows: MINERAL, palette: mineral("#1e8c82", "#4fd8ca", "#7ae8dc", "#d6fffb") },
  "dirt.png": {
    key: "icon.dirt",
    cube: true,
    rows: ["dDddsdDd", "ddsDdddD", "Dddddsdd", "ddDsdddd", "sddddDds", "dDddsddd", "dddDddDd", "Dsddddsd"],
    palette: DIRT,
  },
  "dragon_head.png": {
    key: "icon.dragon_head",
    rows: ["KkkKkkkK", "kkkkkkkk", "kppkkppk", "kkkkkkkk", "KKKKKKKK", "kkKkkKkk", "kKkkkkKk", "kkkkkkkk"],
    palette: { k: "#1c1c1c", K: "#3a3a3a", p: "#d05cf5" },
  },
  "emerald_block.png": { key: "icon.emerald_block", cube: true, rows: MINERAL, palette: mineral("#127a34", "#2fc45a", "#5ede82", "#b4f8c8") },
  "glass.png": {
    key: "icon.glass",
    cube: true,
    rows: ["ffffffff", "f......f", "f.w....f", "f..w...f", "f......f", "f....w.f", "f.....wf", "ffffffff"],
    palette: { f: "#b8e2ee", w: "#ffffff" },
  },
  "glowstone.png": { key: "icon.glowstone", cube: true, rows: SPECKLE, palette: tones("#f2c860", "#b87a38", "#fff0b4") },
  "gold_block.png": { key: "icon.gold_block", cube: true, rows: MINERAL, palette: mineral("#b8860b", "#f2cc30", "#f8dc5a", "#fff6b0") },
  "grass_block.png": {
    key: "icon.grass_block",
    cube: true,
    rows: ["GgGGgGGg", "gGgggGgG", "gdgGdgdg", "dDddDdgd", "ddDdddDd", "dDdddDdd", "ddddDddD", "DddDdddd"],
    top: ["GgGGgGGg", "gGgggGgG", "GgGgGGgg", "gGGgggGG", "GggGgGgg", "ggGGgGGg", "GgggGggG", "gGgGggGg"],
    palette: { g: "#5d9e34", G: "#7cbd4a", ...DIRT },
  },
  "iron_block.png": { key: "icon.iron_block", cube: true, rows: MINERAL, palette: mineral("#8a8a8a", "#d4d4d4", "#e4e4e4", "#ffffff") },
  "iron_sword.png": {
    key: "icon.iron_sword",
    rows: ["......lL", ".....lL.", "....lL..", ".g.lL...", "..gL....", "..hg....", ".h..g...", "h......."],
    palette: { l: "#e8e8e8", L: "#9a9a9a", g: "#4a4a4a", h: "#7a5228" },
  },
  "lodestone.png": {
    key: "icon.lodestone",
    cube: true,
    rows: ["llllllll", "lssssssl", "lskkkksl", "lsk..ksl", "lsk..ksl", "lskkkksl", "lssssssl", "llllllll"],
    palette: { l: "#a8a8a8", s: "#7a7a7a", k: "#3a3a3a" },
  },
  "magma_block.png": {
    key: "icon.magma_block",
    cube: true,
    rows: ["rrorRrrr", "rRoyorRr", "roRrroor", "orrRryRo", "rRroorrr", "ryorRrRo", "rorrroyr", "RrRoorrR"],
    palette: { r: "#7a2a1a", R: "#5a1a10", o: "#e87820", y: "#ffd040" },
  },
  "minecraft.png": {
    key: "icon.pickaxe",
    rows: ["........", ".ccccc..", "c...hCc.", "...h..Cc", "..h....C", ".h......", "h.......", "........"],
    palette: { c: "#5fe6d6", C: "#2aa89a", h: "#7a5228" },
  },
  "netherrack.png": { key: "icon.netherrack", cube: true, rows: SPECKLE, palette: tones("#7a2a2a", "#5a1c1c", "#9c3e3e") },
  "oak_leaves.png": { key: "icon.oak_leaves", cube: true, rows: LEAVES, palette: tones("#4c8a2a", "#386a1c", "#68aa3e") },
  "oak_log.png": {
    key: "icon.oak_log",
    cube: true,
    rows: ["xyxxyxxy", "xyxxyxyx", "xxyxyxxy", "yxyxxyxy", "xyxxyxxy", "xyxyxxyx", "xxyxxyxy", "yxxyxyxx"],
    top: ["bbbbbbbb", "bwwwwwwb", "bwrrrrwb", "bwrwwrwb", "bwrwwrwb", "bwrrrrwb", "bwwwwwwb", "bbbbbbbb"],
    palette: { b: "#5e4424", w: "#bc9860", r: "#94743e", x: "#6a5030", y: "#4a3620" },
  },
  "packed_ice.png": { key: "icon.packed_ice", cube: true, rows: SPECKLE, palette: tones("#8cb4f0", "#6e98dc", "#c8deff") },
  "parrot.gif": {
    key: "icon.parrot",
    rows: ["..rrr...", ".rrkry..", ".rrrryy.", "..rrrr..", "..rbrr..", "..rbbr..", "...bb...", "...yy..."],
    palette: { r: "#e02424", y: "#f2d020", b: "#2a48e0", k: "#1a1a1a" },
  },
  "piglin.gif": {
    key: "icon.piglin",
    rows: ["yyyyyyyy", "pkkppkkp", "pppppppp", "pPnnnnPp", "pnknnknp", "ppnnnnpp", "pyppppyp", "pPppppPp"],
    palette: { p: "#e8a090", P: "#c87868", n: "#f4bcac", k: "#222222", y: "#f2c838" },
  },
  "piglin_head.png": {
    key: "icon.piglin_head",
    rows: ["pPppppPp", "pkkppkkp", "pppppppp", "pPnnnnPp", "pnknnknp", "ppnnnnpp", "pyppppyp", "pPppppPp"],
    palette: { p: "#e8a090", P: "#c87868", n: "#f4bcac", k: "#222222", y: "#f2e0a0" },
  },
  "pufferfish.png": {
    key: "icon.pufferfish",
    rows: [".y.yy.y.", "yyyyyyyy", "ykyyyyky", "yyyyyyyy", "yyoooyyy", "yyyyyyyy", ".y.yy.y.", "........"],
    palette: { y: "#f2d040", o: "#e08a20", k: "#222222" },
  },
  "redstone_block.png": { key: "icon.redstone_block", cube: true, rows: MINERAL, palette: mineral("#6a0a06", "#b3190e", "#d63222", "#f27060") },
  "skeleton_skull.png": {
    key: "icon.skeleton_skull",
    rows: ["ssssssss", "sSssssSs", "skksskks", "skksskks", "ssskksss", "sSssssSs", "sksksksk", "ssssssss"],
    palette: { s: "#cacaca", S: "#a8a8a8", k: "#333333" },
  },
  "slime_block.png": {
    key: "icon.slime_block",
    cube: true,
    rows: ["GGGGGGGG", "GllllllG", "GlGGGGlG", "GlGllGlG", "GlGllGlG", "GlGGGGlG", "GllllllG", "GGGGGGGG"],
    palette: { G: "#5aa83c", l: "#92dc72" },
  },
  "snow_block.png": { key: "icon.snow_block", cube: true, rows: SPECKLE, palette: tones("#f2fafa", "#d6e4e4", "#ffffff") },
  "squid.gif": {
    key: "icon.squid",
    rows: ["..ssss..", ".ssssss.", ".swkswk.", ".ssssss.", ".sSssSs.", ".s.ss.s.", "s..ss..s", "s..s..s."],
    palette: { s: "#2e5284", S: "#1e3658", w: "#ffffff", k: "#111111" },
  },
  "stone.png": { key: "icon.stone", cube: true, rows: SPECKLE, palette: STONE },
  "strider.gif": {
    key: "icon.strider",
    rows: ["r.r..r.r", "rrrrrrrr", "rkrrrrkr", "rrrRRrrr", "rrrrrrrr", ".p....p.", ".p....p.", ".p....p."],
    palette: { r: "#b03030", R: "#7a1e1e", k: "#222222", p: "#6a3a6a" },
  },
  "stripped_bamboo_block.png": {
    key: "icon.stripped_bamboo_block",
    cube: true,
    rows: ["yYyyyYyy", "yYyyyYyy", "yYyyyYyy", "kkkkkkkk", "yyYyyyYy", "yyYyyyYy", "yyYyyyYy", "kkkkkkkk"],
    top: ["kkkkkkkk", "kyyyyyyk", "kyYYYYyk", "kyYyyYyk", "kyYyyYyk", "kyYYYYyk", "kyyyyyyk", "kkkkkkkk"],
    palette: { y: "#e8d070", Y: "#c8aa48", k: "#a88a30" },
  },
  "target.png": {
    key: "icon.target",
    cube: true,
    rows: ["wwwwwwww", "wrrrrrrw", "wrwwwwrw", "wrwrrwrw", "wrwrrwrw", "wrwwwwrw", "wrrrrrrw", "wwwwwwww"],
    palette: { w: "#f2e4d4", r: "#d02828" },
  },
  "tnt.png": {
    key: "icon.tnt",
    cube: true,
    rows: ["rRrrRrrR", "rrRrrRrr", "wwwwwwww", "kkkwkwkk", "wkwwkkwk", "wwwwwwww", "rRrrRrrR", "RrrRrrRr"],
    top: ["rRrrRrrR", "rrwwwwrr", "rwRrrRwr", "rwrkkrwr", "rwrkkrwr", "rwRrrRwr", "rrwwwwrr", "RrrRrrRr"],
    palette: { r: "#d33a2c", R: "#a92a1f", w: "#f2f2f2", k: "#222222" },
  },
  "warden.gif": {
    key: "icon.warden",
    rows: ["c......c", "cTttttTc", ".tcttct.", ".tttttt.", ".tTccTt.", ".tttttt.", ".tTttTt.", ".tt..tt."],
    palette: { t: "#1e4a52", T: "#123036", c: "#44e4e4" },
  },
};

/** The built-in picture of an icon file, by its file name; null for a picture of the user's. */
export function builtinPicture(path: string | null | undefined): Picture | null {
  if (!path || /^(https?:|blob:|data:)/.test(path)) return null;
  const name = path.split(/[\\/]/).pop() ?? "";
  return Object.hasOwn(BUILTIN_ICONS, name) ? BUILTIN_ICONS[name] : null;
}
