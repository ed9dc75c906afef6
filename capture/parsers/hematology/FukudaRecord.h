#pragma once
// The RESULT record of the Fukuda Denshi blood counters: record type at columns 9-14, date and time
// in the header, then a row of fixed-width item fields (value 5, one or two flags), the CRP item
// guarded by a "K" marker two columns before its value. Columns count from the first character
// as received. The members differ in their item tables, field widths and flag decoding (FukudaModel).
#include "capture/parsers/ItemCells.h"
#include "capture/parsers/ValueRules.h"

#include <span>

namespace qz::parsers::hematology {

// Decodes the flags of one item: sets IjyoFlg and Comment and may append letters to the value.
using FukudaFlagRule = void (*)(ParseRun& run, std::string& value, const std::string& flag1,
                                const std::string& flag2);

struct FukudaModel {
    std::span<const ItemDef> items;
    int first = 110;        // column of the first item field
    int width = 9;          // columns per item field
    bool twoFlags = false;  // flag 1 (1 char) at +5 and flag 2 (2 chars) at +6; else one flag (2) at +5
    bool readFlags = true;
    int crpMarker = 0;      // column of the "K" that lets the last item (CRP) be written; 0: none
    FukudaFlagRule flags = nullptr;
    bool skipMarked = false; // values "-.-…" or ending in O/P/E (any case) give no line
};

// KensaYmd and KensaHm from the header (time from columns 32-33, 35-36 and 39-40).
void FukudaDateTime(ParseRun& run, const Columns& record);
// The record-type test: an ErrorLine naming what was found (`quote`) or not, and false, when
// columns 9-14 hold none of the accepted types.
bool FukudaTypeOk(ParseRun& run, const Columns& record, std::initializer_list<const char*> types, bool quote);
void FukudaItems(ParseRun& run, const Columns& record, const FukudaModel& model);

// The members that carry the patient ID at 44-63 and the sample number at 66-69 (LC-667CRP,
// LC-660, LC-687CRP): header, ID, record checks (`shortLimit`: records of 1 to that many characters
// get the length ErrorLine), items; the file is always handed over.
void FukudaResultEdit(ParseRun& run, const FukudaModel& model, std::initializer_list<const char*> types,
                      std::size_t shortLimit, bool trimmedPatient = false);
// The members with the sample number at 44-59 and no patient ID (LC-178CRP, FL-278CRP, FL-250CBC).
void FukudaSampleEdit(ParseRun& run, const FukudaModel& model, EmptyFile empty);
// LC-178CRP and FL-278CRP: items from column 106, marked values left out, CRP behind `crpMarker`.
void FukudaSampleEdit(ParseRun& run, std::span<const ItemDef> items, int crpMarker);
// The LC-767CRP family (table A, two flags, CRP marker at 270) and its run.
FukudaModel Lc767Model(int first, int width, FukudaFlagRule flags);
void Lc767Edit(ParseRun& run, const FukudaModel& model, std::size_t sampleCol, std::size_t patientWidth);
void Lc767Flags(ParseRun& run, std::string& value, const std::string& flag1, const std::string& flag2);
void Lc767FlagsKeepValue(ParseRun& run, std::string& value, const std::string& flag1, const std::string& flag2);

// Flag rules shared by several members.
void FrameFlagNoBang(ParseRun& run, std::string& value, const std::string& flag1, const std::string& flag2);
// The alarm flags of the LC-667CRP and LC-687CRP: O/U/Z/T give limits or alerts as comments.
void AlarmFlags(ParseRun& run, std::string& value, const std::string& flag, bool append);

} // namespace qz::parsers::hematology
