#!/usr/bin/python3
"""Reads a specific-health-check submission folder (and, optionally, health-check result CSV
files) back the way a receiver would, and prints every fault it finds; exit status 1 on a fault.

  check_health_check.py RUN_FOLDER EXAM_DATE [EXAM_DATE...] [--csv FILE...]

EXAM_DATE: the examination dates of the documents in DATA, in file-name order.
"""
import csv
import io
import os
import sys

from lxml import etree

HL7 = "urn:hl7-org:v3"
BOM = b"\xef\xbb\xbf"
faults = []


def fault(where, text):
    faults.append(f"{where}: {text}")


def read_lines(path):
    data = open(path, "rb").read()
    if not data.startswith(BOM):
        fault(path, "no byte-order mark")
        return None
    body = data[len(BOM):]
    if not body.endswith(b"\r\n") or body.replace(b"\r\n", b"").find(b"\n") >= 0 or body.replace(b"\r\n", b"").find(b"\r") >= 0:
        fault(path, "a line does not end in CR LF")
    return body


def fixed_layout(path, root):
    """The registry reads a fixed layout: the examination section holds its 34 entries, the
    optional-items section the second fasting glucose and the anaemia battery of three components,
    and the doctor's judgement names its doctor, whatever the record holds (empty values allowed)."""
    ns = {"h": HL7}
    sections = root.xpath("h:component/h:structuredBody/h:component/h:section", namespaces=ns)
    counts = [len(s.xpath("h:entry", namespaces=ns)) for s in sections]
    if counts != [34, 2]:
        fault(path, f"entries per section {counts}, expected [34, 2]")
    parts = root.xpath("//h:entry/h:observation[h:code/@nullFlavor='NA']/h:entryRelationship", namespaces=ns)
    if len(parts) != 3:
        fault(path, f"anaemia battery with {len(parts)} components")
    if not root.xpath("//h:observation[h:code/@code='9N511000000000049']/h:author/h:assignedAuthor/h:assignedPerson/h:name",
                      namespaces=ns):
        fault(path, "no doctor in the judgement entry")


def no_empty_codes(path, root):
    for el in root.iter():
        for attr in ("value", "code"):
            if el.get(attr) == "":
                fault(path, f"empty {attr} in {etree.QName(el).localname} (line {el.sourceline})")


def check_document(path, exam_date):
    body = read_lines(path)
    if body is None:
        return
    try:
        root = etree.fromstring(body)
    except etree.XMLSyntaxError as e:
        fault(path, f"not well-formed: {e}")
        return
    ns = {"h": HL7}
    if root.tag != f"{{{HL7}}}ClinicalDocument":
        fault(path, f"root {root.tag}")
    for xp in ("h:typeId[@root='2.16.840.1.113883.1.3'][@extension='POCD_HD000040']", "h:id", "h:code[@code='10']",
               "h:effectiveTime[@value]", "h:confidentialityCode[@code='N']", "h:recordTarget/h:patientRole",
               "h:author/h:assignedAuthor/h:representedOrganization", "h:custodian/h:assignedCustodian",
               "h:documentationOf/h:serviceEvent", "h:component/h:structuredBody"):
        if not root.xpath(xp, namespaces=ns):
            fault(path, f"missing {xp}")
    seen = root.xpath("h:documentationOf/h:serviceEvent/h:effectiveTime/@value", namespaces=ns)
    if seen != [exam_date]:
        fault(path, f"examination date {seen}, expected {exam_date}")
    fixed_layout(path, root)


def check_index(folder, count):
    path = os.path.join(folder, "ix08_V08.xml")
    body = read_lines(path)
    if body is None:
        return
    root = etree.fromstring(body)
    schema = etree.parse(os.path.join(folder, "XSD", "ix08_V08.xsd")).getroot()
    ns = schema.get("targetNamespace")
    if root.tag != f"{{{ns}}}index":
        fault(path, f"root {root.tag}, schema namespace {ns}")
    total = root.xpath("i:totalRecordCount/@value", namespaces={"i": ns})
    if total != [str(count)]:
        fault(path, f"totalRecordCount {total}, documents {count}")
    no_empty_codes(path, root)


def check_csv(path):
    data = open(path, "rb").read()
    if data.count(b"\r\n") != 2 or not data.endswith(b"\r\n"):
        fault(path, "not two CR LF lines")
    rows = list(csv.reader(io.StringIO(data.decode("cp932"), newline="")))
    if [len(r) for r in rows] != [5, 366]:
        fault(path, f"field counts {[len(r) for r in rows]}")


def main(argv):
    csv_files = []
    if "--csv" in argv:
        i = argv.index("--csv")
        argv, csv_files = argv[:i], argv[i + 1:]
    folder, dates = argv[0], argv[1:]
    data = os.path.join(folder, "DATA")
    docs = sorted(os.listdir(data))
    if len(docs) != len(dates):
        fault(data, f"{len(docs)} documents, expected {len(dates)}")
    for name, date in zip(docs, dates):
        check_document(os.path.join(data, name), date)
    check_index(folder, len(docs))
    for f in csv_files:
        check_csv(f)
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
