#!/usr/bin/python3
"""Builds the page's web fonts and licence texts from Debian and npm packages.

Writes <out>/fonts/*.woff2 and <out>/fonts/licenses/*.txt (out is the public folder that the page
build copies whole) and the page's font table, src/fonts/font-table.ts. Every output is derived
deterministically from its inputs, so the hashes in the table stay put between builds.

Every source is under the SIL Open Font License. A font that is changed here (joined, cut down to
a repertoire, given fixed-pitch advances) gets a name of its own, never its source's: the licence
reserves those names for the unmodified fonts.

Run with Debian's python3 (python3-fonttools, python3-brotli, python3-debian).
"""

import copy
import hashlib
import json
import os
import shutil
import sys
import unicodedata
from concurrent.futures import ProcessPoolExecutor
from pathlib import Path

try:
    from debian import copyright as debian_copyright
    from fontTools import subset
    from fontTools.ttLib import TTCollection, TTFont
    from fontTools.ttLib.tables._c_m_a_p import CmapSubtable
except ImportError as missing:
    sys.exit(f"make-fonts: {missing.name} is missing (scripts/install-deps installs it)")

PAGE = Path(__file__).resolve().parent.parent
MODULES = PAGE / "node_modules"
NANUM = Path("/usr/share/fonts/truetype/nanum")
NANUM_COPYRIGHT = Path("/usr/share/doc/fonts-nanum/copyright")
D2CODING = Path("/usr/share/fonts/truetype/naver-d2coding")
D2CODING_COPYRIGHT = Path("/usr/share/doc/fonts-naver-d2coding/copyright")
PRETENDARD = MODULES / "pretendard/dist"

# Common document symbols: reference marks, shapes, arrows, checks, circled numbers.
SYMBOLS = (
    "※●○◎◉■□▣▲△▶▷▼▽◀◁◆◇◈★☆☎☏☜☞♠♡♣♤♥♧♦♨♩♪♫♬"
    "→←↑↓↔↕⇒⇔⇐↗↘↙↖✓✔✕✖✗✘❖❶❷❸❹❺❻❼❽❾❿"
    "①②③④⑤⑥⑦⑧⑨⑩⑪⑫⑬⑭⑮"
    "·•‥…′″‰§¶†‡°±×÷≠≤≥∞∴∵√∑∏∫∂∇∈∋⊂⊃∪∩∧∨¬∀∃℃℉№™©®"
    " \u00a0"  # spaces, so runs of symbols keep their gaps
)


def fail(message):
    sys.exit(f"make-fonts: {message}")


def need(path):
    if not path.exists():
        fail(f"missing input {path} (run scripts/install-deps)")
    return path


def save_woff2(font, target):
    font.flavor = "woff2"
    target.parent.mkdir(parents=True, exist_ok=True)
    tmp = target.with_suffix(".tmp")
    font.save(tmp, reorderTables=True)
    tmp.replace(target)


def load(path):
    # Keep the head table's dates so that the same inputs give the same bytes.
    return TTFont(path, recalcTimestamp=False)


def d2coding_collection():
    found = sorted(D2CODING.glob("D2Coding*.ttc"))
    if not found:
        fail(f"no D2Coding collection in {D2CODING} (run scripts/install-deps)")
    return found[-1]


def load_d2coding():
    """The upright regular face of the D2Coding collection (the others are bold or with ligatures)."""
    collection = TTCollection(d2coding_collection(), recalcTimestamp=False)
    for font in collection.fonts:
        if font["name"].getDebugName(4) == "D2Coding":
            return font
    fail("the D2Coding collection has no face named D2Coding")


def set_cmap(font, mapping):
    bmp = {cp: name for cp, name in mapping.items() if cp <= 0xFFFF}
    tables = []
    for platform, encoding, fmt, cmap in ((0, 3, 4, bmp), (3, 1, 4, bmp), (3, 10, 12, mapping)):
        if fmt == 12 and len(mapping) == len(bmp):
            continue
        table = CmapSubtable.newSubtable(fmt)
        table.platformID, table.platEncID, table.language = platform, encoding, 0
        table.cmap = dict(cmap)
        tables.append(table)
    font["cmap"].tables = tables


def merge_slices(paths):
    """Joins the unicode-range slices of one face (TrueType outlines) back into one font.

    The first slice is the base and keeps its layout tables; every later slice contributes the
    glyphs (with their components) for the characters that the font does not map yet.
    """
    base = load(paths[0])
    order = list(base.getGlyphOrder())
    glyf = base["glyf"]
    metrics = base["hmtx"].metrics
    vertical = base["vmtx"].metrics if "vmtx" in base else None
    mapping = dict(base.getBestCmap())
    for path in paths[1:]:
        slice_font = load(path)
        source_glyf = slice_font["glyf"]
        source_metrics = slice_font["hmtx"].metrics
        source_vertical = slice_font["vmtx"].metrics if "vmtx" in slice_font else None
        renamed = {}

        def take(name):
            if name in renamed:
                return renamed[name]
            glyph = copy.deepcopy(source_glyf[name])
            new_name = f"m{len(order):05d}"
            renamed[name] = new_name
            order.append(new_name)  # claim the name before components take theirs
            if glyph.isComposite():
                for component in glyph.components:
                    component.glyphName = take(component.glyphName)
            glyf.glyphs[new_name] = glyph
            metrics[new_name] = source_metrics[name]
            if vertical is not None:
                vertical[new_name] = source_vertical[name] if source_vertical else (base["head"].unitsPerEm, 0)
            return new_name

        for codepoint, name in sorted(slice_font.getBestCmap().items()):
            if codepoint not in mapping:
                mapping[codepoint] = take(name)
    glyf.glyphOrder = order
    base.setGlyphOrder(order)
    set_cmap(base, mapping)
    base["post"].formatType = 3.0
    base["post"].extraNames = []
    base["post"].mapping = {}
    for tag in ("VDMX", "hdmx", "LTSH"):
        if tag in base:
            del base[tag]
    os2 = base["OS/2"]
    os2.usFirstCharIndex = min(mapping)
    os2.usLastCharIndex = min(max(mapping), 0xFFFF)
    os2.recalcUnicodeRanges(base)
    return base


def slice_paths(package, face, weight):
    files = sorted((MODULES / "@fontsource" / package / "files").glob(f"{face}-*-{weight}-normal.woff2"))
    if not files:
        fail(f"no slices of {package} at weight {weight} (run npm ci)")

    def rank(path):
        part = path.name[len(face) + 1 : -len(f"-{weight}-normal.woff2")]
        named = {"latin": 0, "latin-ext": 1}
        if part in named:
            return (0, named[part], "")
        if part.isdigit():
            return (1, int(part), "")
        return (2, 0, part)

    return sorted(files, key=rank)


# ---- the Korean text faces ----------------------------------------------------------------------

def ks_x_1001():
    """The characters of the Korean national double-byte set (KS X 1001, as EUC-KR encodes it)."""
    characters = set()
    for lead in range(0xA1, 0xFF):
        for trail in range(0xA1, 0xFF):
            try:
                characters.add(ord(bytes((lead, trail)).decode("euc_kr")))
            except UnicodeDecodeError:
                pass
    return characters


KS_X_1001 = ks_x_1001()
HANGUL_SYLLABLES = range(0xAC00, 0xD7A4)


def is_hanja(codepoint):
    return 0x3400 <= codepoint <= 0x9FFF or 0xF900 <= codepoint <= 0xFAFF


def korean_text_repertoire():
    """What the Korean text faces keep: every Hangul syllable, the national set's letters and
    symbols, Latin-1 and general punctuation. Hanja are left out: they would more than double
    each face, and text in them falls back to the next font."""
    kept = set(range(0x20, 0x7F)) | set(range(0xA0, 0x100)) | set(range(0x2000, 0x2070)) | {0x20AC}
    kept |= {cp for cp in KS_X_1001 if not is_hanja(cp)}
    kept |= set(HANGUL_SYLLABLES)
    return sorted(kept)


def is_full_width(codepoint):
    """The cell of a character in a fixed-pitch Korean face: a full cell for the characters of
    the national double-byte set and for wide characters, a half cell for the rest (Latin and
    digits among them), as Korean fixed-pitch faces have always set them."""
    return codepoint in KS_X_1001 or unicodedata.east_asian_width(chr(codepoint)) in ("W", "F")


def shift_glyphs(font, shifts):
    """Moves glyph outlines sideways by `shifts` (glyph name -> units) without changing them.

    A composite glyph places its components by offset; each component glyph has already moved by
    its own shift, so its offset is corrected by the difference.
    """
    glyf = font["glyf"]
    for name in font.getGlyphOrder():
        glyph = glyf[name]
        own = shifts.get(name, 0)
        if glyph.isComposite():
            for component in glyph.components:
                if not hasattr(component, "x"):
                    fail(f"{name}: components placed by point numbers cannot be moved")
                inner = shifts.get(component.glyphName, 0)
                xx, xy = (component.transform[0] if hasattr(component, "transform") else (1, 0))
                component.x += own - round(inner * xx)
                component.y -= round(inner * xy)
                component.flags &= ~0x0200  # USE_MY_METRICS: the composite's advance is its own now
        elif own and glyph.numberOfContours > 0:
            glyph.coordinates.translate((own, 0))
    for name in font.getGlyphOrder():
        glyph = glyf[name]
        glyph.recalcBounds(glyf)
        advance, _ = font["hmtx"][name]
        font["hmtx"][name] = (advance, glyph.xMin if glyph.numberOfContours else 0)


def fix_pitch(font):
    """Sets every character to a half or a full cell, the full cell being the widest Hangul
    syllable (rounded up to an even number), and centres each outline in its cell as it is."""
    cmap = font.getBestCmap()
    hmtx = font["hmtx"]
    widest = max(hmtx[cmap[cp]][0] for cp in HANGUL_SYLLABLES if cp in cmap)
    full = widest + widest % 2
    wanted = {}
    for codepoint, name in sorted(cmap.items()):
        if hmtx[name][0] == 0:
            continue  # marks that sit on the character before them
        width = full if is_full_width(codepoint) else full // 2
        if wanted.setdefault(name, width) != width:
            fail(f"glyph {name} is shared by a full-width and a half-width character")
    shifts = {}
    for name, width in wanted.items():
        advance, lsb = hmtx[name]
        shifts[name] = (width - advance) // 2
        hmtx[name] = (width, lsb)
    shift_glyphs(font, shifts)
    # Layout features (kerning, ligatures, proportional forms) would break the cells again.
    for tag in ("GSUB", "GPOS", "kern", "hdmx", "LTSH", "VDMX"):
        if tag in font:
            del font[tag]
    font["post"].isFixedPitch = 1
    os2 = font["OS/2"]
    if os2.panose.bFamilyType == 2:  # Latin text: proportion "monospaced"
        os2.panose.bProportion = 9
    os2.recalcAvgCharWidth(font)


def rename(font, family, postscript):
    """Gives the font a name of its own and keeps its copyright, version and licence records."""
    name = font["name"]
    name.names = [r for r in name.names if r.nameID in (0, 5, 13, 14) and r.platformID == 3 and r.langID == 0x409]
    if not name.getDebugName(13):
        name.setName("This Font Software is licensed under the SIL Open Font License, Version 1.1.", 13, 3, 1, 0x409)
    if not name.getDebugName(14):
        name.setName("https://openfontlicense.org", 14, 3, 1, 0x409)
    version = name.getDebugName(5) or "Version 1.000"
    for name_id, value in ((1, family), (2, "Regular"), (3, f"{postscript};{version}"), (4, family), (6, postscript)):
        name.setName(value, name_id, 3, 1, 0x409)


def cut_down(font, unicodes, layout_features):
    options = subset.Options()
    options.name_IDs = ["*"]
    options.name_languages = [0x409]
    options.layout_features = layout_features
    options.notdef_outline = True
    options.recalc_timestamp = False
    # Hinting instructions would double each face; the web view's renderer does without them.
    options.hinting = False
    options.drop_tables += ["FFTM", "TSI0", "TSI1", "TSI2", "TSI3", "TSI5", "hdmx", "LTSH", "VDMX"]
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=unicodes)
    subsetter.subset(font)


def load_source(source):
    kind, *where = source
    if kind == "ttf":
        return load(need(NANUM / where[0]))
    if kind == "d2coding":
        return load_d2coding()
    if kind == "slices":
        package, face, weight = where
        return merge_slices(slice_paths(package, face, weight))
    fail(f"unknown source kind {kind}")


# ---- the families -----------------------------------------------------------------------------

# Stand-ins for the families documents name most. Each "…Che" is its family's design at a fixed
# pitch: taken from the maker's own fixed-pitch face where there is one, derived otherwise.
KOREAN_FACES = (
    # family, source, fixed pitch derived here, licence
    ("Batang", ("ttf", "NanumMyeongjo.ttf"), False, "OFL-batang-gungsuh.txt"),
    ("BatangChe", ("ttf", "NanumMyeongjo.ttf"), True, "OFL-batang-gungsuh.txt"),
    ("Gungsuh", ("slices", "gowun-batang", "gowun-batang", 400), False, "OFL-batang-gungsuh.txt"),
    ("GungsuhChe", ("slices", "gowun-batang", "gowun-batang", 400), True, "OFL-batang-gungsuh.txt"),
    ("Dotum", ("ttf", "NanumGothic.ttf"), False, "OFL-gulim-dotum.txt"),
    ("DotumChe", ("ttf", "NanumGothicCoding.ttf"), False, "OFL-gulim-dotum.txt"),
    ("Gulim", ("ttf", "NanumBarunGothic.ttf"), False, "OFL-gulim-dotum.txt"),
    ("GulimChe", ("d2coding",), False, "OFL-gulim-dotum.txt"),
)

# Where each source comes from, for the licence texts.
SOURCE_NAMES = {
    ("ttf", "NanumMyeongjo.ttf"): "NanumMyeongjo.ttf of the Debian package fonts-nanum",
    ("ttf", "NanumMyeongjoBold.ttf"): "NanumMyeongjoBold.ttf of the Debian package fonts-nanum",
    ("ttf", "NanumGothic.ttf"): "NanumGothic.ttf of the Debian package fonts-nanum",
    ("ttf", "NanumGothicCoding.ttf"): "NanumGothicCoding.ttf of the Debian package fonts-nanum",
    ("ttf", "NanumBarunGothic.ttf"): "NanumBarunGothic.ttf of the Debian package fonts-nanum",
    ("d2coding",): "D2Coding of the Debian package fonts-naver-d2coding",
    ("slices", "gowun-batang", "gowun-batang", 400): "Gowun Batang Regular of the npm package @fontsource/gowun-batang",
}


def make_face(job):
    """One face, written as WOFF2: a TrueType file converted, npm slices joined, or a Korean text
    face (see KOREAN_FACES) cut down, renamed and, for a derived "…Che", set at a fixed pitch."""
    kind, source, target = job[:3]
    if kind == "convert":
        font = load(need(source))
    elif kind == "merge":
        package, weight = source
        font = merge_slices(slice_paths(package, package, weight))
    elif kind == "korean":
        family, fixed = job[3:]
        font = load_source(source)
        cut_down(font, korean_text_repertoire(), [] if fixed else subset.Options().layout_features)
        if fixed:
            fix_pitch(font)
        rename(font, f"{family} ko", f"{family}ko-Regular")
    elif kind == "symbols":
        font = load_d2coding()
        cut_down(font, [ord(c) for c in SYMBOLS], [])
        rename(font, "HwpSymbols", "HwpSymbols-Regular")
    else:
        fail(f"unknown job {kind}")
    save_woff2(font, target)
    return target


def sha256(path):
    return hashlib.sha256(path.read_bytes()).hexdigest()


def with_hash(stem, path):
    target = path.with_name(f"{stem}-{sha256(path)[:8]}.woff2")
    path.replace(target)
    return target


# ---- licence texts ----------------------------------------------------------------------------

def debian_license(copyright_file, font_file):
    """The licence text that a Debian package's machine-readable copyright file gives a file."""
    with open(need(copyright_file), encoding="utf-8") as stream:
        paragraph = debian_copyright.Copyright(stream).find_files_paragraph(font_file)
    if paragraph is None or paragraph.license is None or not paragraph.license.text.strip():
        fail(f"{copyright_file} has no licence text for {font_file}")
    return paragraph.license.text.strip() + "\n"


def package_license(path):
    return need(path).read_text(encoding="utf-8").strip() + "\n"


NANUM_LICENSE = ("the Debian package fonts-nanum (/usr/share/doc/fonts-nanum/copyright)",
                 lambda: debian_license(NANUM_COPYRIGHT, "NanumGothic.ttf"))
D2CODING_LICENSE = ("the Debian package fonts-naver-d2coding (/usr/share/doc/fonts-naver-d2coding/copyright)",
                    lambda: debian_license(D2CODING_COPYRIGHT, "D2Coding.ttc"))
GOWUN_LICENSE = ("the npm package @fontsource/gowun-batang (LICENSE)",
                 lambda: package_license(MODULES / "@fontsource/gowun-batang/LICENSE"))


def notice_of(path):
    """A built font's own copyright notice (kept from its source)."""
    notice = TTFont(path, lazy=True)["name"].getDebugName(0)
    if not notice:
        fail(f"{path.name} lost its source's copyright notice")
    return notice


def write_license(target, covered, licenses):
    """A licence text: what it covers, each source's own copyright notice, then the licence of
    every source whole, as its package ships it.

    covered: (family, source, what was done to it, built font file) for every font it covers.
    licenses: (where the licence comes from, reader) for every source package.
    """
    lines = ["These fonts of 퀘도란 are made from the fonts named below, under the SIL Open Font License,",
             "Version 1.1.", ""]
    for family, source, change, built in covered:
        lines.append(f"{family}: {source}, {change}")
        lines.append(f"  {notice_of(built)}")
    text = "\n".join(lines) + "\n"
    for origin, read in licenses:
        text += f"\n\nThe licence of the fonts of {origin}:\n\n" + read()
    target.write_text(text, encoding="utf-8")


# ---- the build --------------------------------------------------------------------------------

def build(out):
    fonts = out / "fonts"
    licenses = fonts / "licenses"
    if fonts.exists():
        shutil.rmtree(fonts)
    licenses.mkdir(parents=True)
    families = []

    # Interface font: the variable font and its 92 slices (the slices go through the style sheet).
    shutil.copyfile(need(PRETENDARD / "web/variable/woff2/PretendardVariable.woff2"), fonts / "PretendardVariable.woff2")
    families.append(("Pretendard", [("PretendardVariable.woff2", 45, 920)], "OFL-pretendard.txt"))

    # The slow part, converting, joining and cutting down whole faces, runs one face per process.
    jobs = [
        ("convert", NANUM / "NanumMyeongjo.ttf", fonts / "NanumMyeongjo-Regular.woff2"),
        ("convert", NANUM / "NanumMyeongjoBold.ttf", fonts / "NanumMyeongjo-Bold.woff2"),
        ("symbols", None, fonts / "HwpSymbols.woff2"),
    ]
    sliced = (
        ("ibm-plex-sans-kr", "IBM Plex Sans KR", "IBMPlexSansKR", ((400, "Regular"), (700, "Bold")), "OFL-ibm-plex.txt"),
        ("gothic-a1", "Gothic A1", "GothicA1", ((500, "Medium-ko"), (800, "ExtraBold-ko")), "OFL-gothic-a1.txt"),
    )
    for package, _family, stem, weights, _license in sliced:
        for weight, style in weights:
            jobs.append(("merge", (package, weight), fonts / f"{stem}-{style}.woff2"))
    for family, source, fixed, _license in KOREAN_FACES:
        jobs.append(("korean", source, fonts / f"{family}-Regular-ko.woff2", family, fixed))
    with ProcessPoolExecutor(max_workers=min(len(jobs), os.cpu_count() or 1)) as pool:
        made = dict(zip((job[2] for job in jobs), pool.map(make_face, jobs)))

    myeongjo = [made[fonts / "NanumMyeongjo-Regular.woff2"], made[fonts / "NanumMyeongjo-Bold.woff2"]]
    families.append(("Nanum Myeongjo", [(myeongjo[0].name, 400, 400), (myeongjo[1].name, 700, 700)], "OFL-nanum-myeongjo.txt"))

    # IBM Plex Sans KR, Gothic A1 and the Korean text faces carry the first digits of their
    # SHA-256 in their names.
    for package, family, stem, weights, license_name in sliced:
        files = []
        for weight, style in weights:
            files.append((with_hash(f"{stem}-{style}", made[fonts / f"{stem}-{style}.woff2"]).name, weight, weight))
        families.append((family, files, license_name))
    korean = {}
    for family, source, fixed, license_name in KOREAN_FACES:
        built = with_hash(f"{family}-Regular-ko", made[fonts / f"{family}-Regular-ko.woff2"])
        change = "cut down to Korean text, set at a fixed pitch and renamed" if fixed else "cut down to Korean text and renamed"
        korean[family] = (SOURCE_NAMES[source], change, built)
        families.append((family, [(built.name, 400, 400)], license_name))
    families.append(("HwpSymbols", [("HwpSymbols.woff2", 400, 400)], "OFL-gulim-dotum.txt"))

    write_license(licenses / "OFL-pretendard.txt",
                  [("Pretendard", "PretendardVariable.woff2 of the npm package pretendard", "as the package ships it",
                    fonts / "PretendardVariable.woff2")],
                  [("the npm package pretendard (dist/LICENSE.txt)", lambda: package_license(PRETENDARD / "LICENSE.txt"))])
    write_license(licenses / "OFL-nanum-myeongjo.txt",
                  [("Nanum Myeongjo", SOURCE_NAMES[("ttf", "NanumMyeongjo.ttf")], "converted to WOFF2", myeongjo[0]),
                   ("Nanum Myeongjo Bold", SOURCE_NAMES[("ttf", "NanumMyeongjoBold.ttf")], "converted to WOFF2", myeongjo[1])],
                  [NANUM_LICENSE])
    write_license(licenses / "OFL-batang-gungsuh.txt",
                  [(family, *korean[family]) for family in ("Batang", "BatangChe", "Gungsuh", "GungsuhChe")],
                  [NANUM_LICENSE, GOWUN_LICENSE])
    write_license(licenses / "OFL-gulim-dotum.txt",
                  [(family, *korean[family]) for family in ("Gulim", "GulimChe", "Dotum", "DotumChe")] +
                  [("HwpSymbols", SOURCE_NAMES[("d2coding",)], "cut down to document symbols and renamed",
                    fonts / "HwpSymbols.woff2")],
                  [NANUM_LICENSE, D2CODING_LICENSE])
    # The npm packages of these two ship their licence whole, with the notices of every face.
    for package, _family, _stem, _weights, license_name in sliced:
        shutil.copyfile(need(MODULES / "@fontsource" / package / "LICENSE"), licenses / license_name)
    return families


def write_table(out, families, table_path):
    fonts = out / "fonts"
    entries = []
    for family, files, license_name in families:
        entries.append({
            "family": family,
            "files": [{"file": f, "weight": {"min": lo, "max": hi}, "sha256": sha256(fonts / f)}
                      for f, lo, hi in files],
            "license": f"licenses/{license_name}",
        })
    body = json.dumps(entries, indent=2, ensure_ascii=False)
    text = (
        "// Written by scripts/make-fonts.py from the font files it builds; do not edit by hand.\n"
        "import type { FontFamilyEntry } from './font-types';\n\n"
        f"export const fontTable: readonly FontFamilyEntry[] = {body};\n"
    )
    if not table_path.exists() or table_path.read_text(encoding="utf-8") != text:
        table_path.write_text(text, encoding="utf-8")


def inputs_digest(out):
    """Digest of everything the fonts are made from, to skip the slow rebuild when unchanged."""
    digest = hashlib.sha256(Path(__file__).read_bytes())
    sources = [NANUM / name for name in ("NanumMyeongjo.ttf", "NanumMyeongjoBold.ttf", "NanumGothic.ttf",
                                         "NanumGothicCoding.ttf", "NanumBarunGothic.ttf")]
    sources += [NANUM_COPYRIGHT, d2coding_collection(), D2CODING_COPYRIGHT, PRETENDARD.parent / "package.json"]
    sources += [MODULES / "@fontsource" / package / "package.json" for package in ("gothic-a1", "ibm-plex-sans-kr", "gowun-batang")]
    for source in sources:
        digest.update(f"{source}:{need(source).stat().st_size}:{sha256(source)}\n".encode())
    digest.update(str(out.resolve()).encode())
    return digest.hexdigest()


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else PAGE / "generated/public"
    table = PAGE / "src/fonts/font-table.ts"
    stamp = out.parent / (out.name + ".fonts-stamp")
    digest = inputs_digest(out)
    if stamp.exists() and stamp.read_text() == digest and table.exists() and (out / "fonts").is_dir():
        return
    families = build(out)
    write_table(out, families, table)
    stamp.write_text(digest)


if __name__ == "__main__":
    main()
