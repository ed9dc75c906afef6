#pragma once
// The one road a result item takes before any writer lays it out: conversion rows, reference row,
// left-out rule, code and name replacement, multiplier, judgement, unit and decimals. Writers
// choose the steps that differ through the options; the value is never cut here.
#include <functional>
#include <string>
#include <vector>

#include "main/send/core/SendEnvironment.h"
#include "main/send/frame/ResultRows.h"
#include "main/send/values/Judgement.h"

namespace qz::send {

enum class JudgeKind {
    None,       // no judgement, no bounds
    Standard,   // numeric judgement by the patient's sex
    WithKind,   // judgement with the reference row's male judgement kind
};

struct PipelineOptions {
    JudgeKind judge = JudgeKind::Standard;
    std::string sex;                  // sex code for the judgement
    bool femaleForUnknown = false;    // key KijyunInit "1"
    bool skipNoOutputItems = false;   // item codes of kind "2" on the no-output list are left out
    bool urineMarks = false;          // qualitative urine marks judged first
    std::string hospCd;               // for the urine marks
    bool unitFromMaster = true;       // a reference row's unit replaces the item's
    bool itemUnit = true;             // the item's own unit is the starting unit
    bool storedFlag = true;           // the instrument's H/L mark stands in when judging gives no flag
    bool storedFlagWithoutBounds = false;  // ... only when judging gave neither a flag nor a bound
    bool storedBounds = true;         // an item without a reference row keeps its stored bounds
    bool taniSend = false;            // the unit is left empty
    bool keepDecimals = true;         // DecimalPos/DecimalMask step
    bool formatMask = false;          // the reference row's output format mask after the decimals
    bool formatMaskBeforeDecimals = false;
    // A target's own conversion after the conversion rows, given the item code and the value:
    // false leaves the item out; a code it sets is written in place of the reference row's.
    std::function<bool(const std::string& code, std::string& value, std::string& outCode)> ownConversion;
};

struct PipelineItem {
    std::string code, name, value, unit;
    Judgement j;
    int row = -1;             // reference row, -1 for none
    bool leftOut = false;
    std::string judgeKind;    // the reference row's male judgement kind
};

PipelineItem RunItem(const SendContext& ctx, const PipelineOptions& opt, const ResultItem& item);

// The text of a format with one line per item: `line` is asked for each item, in RENBAN order,
// that the pipeline does not leave out.
using ItemLine = std::function<std::string(const PipelineItem& p, const ResultItem& item)>;
std::string ItemLines(const SendContext& ctx, const PipelineOptions& opt, const std::vector<ResultItem>& items,
                      const ItemLine& line);

// The items a send takes: every item, or those `filter` picks (the items ticked in the result
// detail), in their order.
using ItemFilter = std::function<bool(const ResultItem& item)>;
std::vector<ResultItem> Picked(const std::vector<ResultItem>& items, const ItemFilter& filter);

// Options every writer starts from: the settings that the pipeline reads in section User.
PipelineOptions DefaultOptions(const SendContext& ctx, std::string sex);

// A field of an unquoted comma-separated line: "," becomes "，" and CR/LF are dropped, so a value
// can never shift the fields after it.
std::string CsvField(std::string_view text);

} // namespace qz::send

namespace qz::send {
// An unquoted comma-separated line of fields (each made safe by CsvField), ended by CR LF.
std::string CsvLine(std::initializer_list<std::string_view> fields);
} // namespace qz::send

namespace qz::send {
// The mark of formats that take the instrument's own H/L whenever the judgement set no flag.
std::string MarkOrStored(const PipelineItem& p, const ResultItem& item);
} // namespace qz::send
