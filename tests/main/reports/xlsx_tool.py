"""Makes report templates and reads filled workbooks back for the report tests (openpyxl).

make OUT LAYOUT   LAYOUT is JSON: {"sheets": [...names...], "master": "MASTER",
                "cells": {"A1": "text"}, "bold": ["A1"], "formats": {"A1": "0.0"},
                "merge": ["C6:E6"], "formula": {"A3": "=A1*2"}, "image": "D3"}
dump FILE SHEET prints one tab-separated line per fact:
                cell <addr> <type n|s|f> <value>, bold <addr>, format <addr> <fmt>,
                merge <range>, image <anchor> <width px> <height px>
"""
import json
import posixpath
import sys
import xml.etree.ElementTree as ET
import zipfile

import openpyxl
from openpyxl.styles import Font


def make(out, layout_path):
    with open(layout_path, encoding="utf-8") as f:
        layout = json.load(f)
    wb = openpyxl.Workbook()
    first = wb.active
    names = layout.get("sheets", ["MASTER"])
    first.title = names[0]
    for name in names[1:]:
        wb.create_sheet(name)
    ws = wb[layout.get("master", "MASTER")]
    for addr, value in layout.get("cells", {}).items():
        ws[addr] = value
    for addr, value in layout.get("formula", {}).items():
        ws[addr] = value
    for addr in layout.get("bold", []):
        ws[addr].font = Font(bold=True)
    for addr, fmt in layout.get("formats", {}).items():
        ws[addr].number_format = fmt
    for rng in layout.get("merge", []):
        ws.merge_cells(rng)
    for other in names:
        if other != ws.title:
            wb[other]["A1"] = "other sheet " + other
    wb.save(out)


def esc(v):
    return str(v).replace("\\", "\\\\").replace("\n", "\\n").replace("\t", "\\t")


def pictures(path, sheet):
    """Pictures anchored on the sheet whose image part exists, read from the package itself
    (openpyxl only loads pictures when an imaging library is installed)."""
    ns_rel = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}"
    ns_pkg = "{http://schemas.openxmlformats.org/package/2006/relationships}"
    xdr = "{http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing}"
    a = "{http://schemas.openxmlformats.org/drawingml/2006/main}"

    def resolve(base, target):
        if target.startswith("/"):
            return target[1:]
        return posixpath.normpath(posixpath.join(posixpath.dirname(base), target))

    def rels(z, part):
        path = posixpath.join(posixpath.dirname(part), "_rels", posixpath.basename(part) + ".rels")
        if path not in z.namelist():
            return {}
        root = ET.fromstring(z.read(path))
        return {r.get("Id"): resolve(part, r.get("Target")) for r in root.iter(ns_pkg + "Relationship")}

    found = []
    with zipfile.ZipFile(path) as z:
        wb = ET.fromstring(z.read("xl/workbook.xml"))
        sheet_part = None
        for s in wb.iter("{http://schemas.openxmlformats.org/spreadsheetml/2006/main}sheet"):
            if s.get("name") == sheet:
                sheet_part = rels(z, "xl/workbook.xml")[s.get(ns_rel + "id")]
        ws = ET.fromstring(z.read(sheet_part))
        for d in ws.iter("{http://schemas.openxmlformats.org/spreadsheetml/2006/main}drawing"):
            drawing = rels(z, sheet_part)[d.get(ns_rel + "id")]
            images = rels(z, drawing)
            for anchor in ET.fromstring(z.read(drawing)):
                frm = anchor.find(xdr + "from")
                ext = anchor.find(xdr + "ext")
                blip = anchor.find(".//" + a + "blip")
                if frm is None or ext is None or blip is None:
                    continue
                if images.get(blip.get(ns_rel + "embed")) not in z.namelist():
                    continue
                col = int(frm.find(xdr + "col").text)
                row = int(frm.find(xdr + "row").text)
                addr = openpyxl.utils.get_column_letter(col + 1) + str(row + 1)
                found.append((addr, ext.get("cx"), ext.get("cy")))
    return found


def dump(path, sheet):
    wb = openpyxl.load_workbook(path)
    ws = wb[sheet]
    for row in ws.iter_rows():
        for c in row:
            if c.value is not None:
                kind = "f" if c.data_type == "f" else ("n" if isinstance(c.value, (int, float)) else "s")
                print("cell\t%s\t%s\t%s" % (c.coordinate, kind, esc(c.value)))
            if c.font is not None and c.font.b:
                print("bold\t%s" % c.coordinate)
            if c.number_format and c.number_format != "General":
                print("format\t%s\t%s" % (c.coordinate, c.number_format))
    for rng in ws.merged_cells.ranges:
        print("merge\t%s" % rng.coord)
    for addr, cx, cy in pictures(path, sheet):
        print("image\t%s\t%s\t%s" % (addr, cx, cy))
    for name in wb.sheetnames:
        print("sheet\t%s\t%s" % (name, wb[name].sheet_state))


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "dump":
        dump(sys.argv[2], sys.argv[3])
    else:
        sys.exit("unknown command")
