#pragma once
// The fixed-column records of the A&D TM-series blood-pressure meters: BP records (TM-2655/2656),
// RI and RB records, and the RA record of the TM-2657 with its tagged body measurements; the
// Nihon Kohden MPV-5500 speaks the same RB/RI/RA records with its own tags and error texts. One
// reader serves the models; each names the kinds it speaks and its tables.
#include "capture/parsers/ParseFrame.h"

#include <span>
#include <string>
#include <string_view>

namespace qz::parsers::vitals {

struct TmItem {
    const char* name;
    const char* unit;
};

// A value field: its item (1-based; code <instrument code> + item x 10), its column, its width
// (tag included) and its tag letter (0: untagged).
struct TmField {
    int item;
    std::size_t col, width;
    char tag;
};

struct TmError {
    const char* code;
    const char* text;
};

struct TmModel {
    bool bpRecord; // BP records (columns 7-8) are recognised
    bool raRecord; // RA records (columns 25-26) are recognised
    std::span<const TmItem> items;
    std::span<const TmField> raFields; // RA fields; RB records carry the first six of them
    std::span<const TmError> errors;
    bool movementText;                 // the body-movement tag "m" reads 0/1 as its text
    std::span<const TmField> bpFields; // the values of a BP record
    bool onlyBp = false;               // every record is a BP record (its head is not read)
    EmptyFile empty = EmptyFile::HandOver; // a file that got no line
};

// The meter's error text for an error code of an RI, RB or RA record; empty when the code means
// results (E00, E40 and codes the table does not list).
std::string TmErrorText(std::string_view code);

void TmBloodPressureEdit(ParseRun& run, const TmModel& model);

} // namespace qz::parsers::vitals
