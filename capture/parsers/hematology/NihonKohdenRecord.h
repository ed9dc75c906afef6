#pragma once
// The fixed-column records of the Nihon Kohden blood counters and of the analysers that send in
// their layout: the short-header blood count record (date, patient ID, 6-column cells from
// column 22), the CRP/HCT record, its short form, and the two records of a CHM-4100 sharing the
// line. Each model is a row of NkModel; NkRecordEdit runs any of them.
#include "capture/parsers/ItemCells.h"
#include "capture/parsers/ValueRules.h"

#include <span>

namespace qz::parsers::hematology {

enum class NkShort {
    BloodOnly, // every record that is not empty is a blood count record
    CrpHct,    // records below 50 characters are CRP/HCT records
    Chm,       // records below 50 characters are CHM-4100 records, cut from the record as received
};

struct NkModel {
    std::span<const ItemDef> blood; // cells of the short-header blood count record, in order
    CellOpts bloodOpts;
    NkShort shortKind = NkShort::CrpHct;
    std::span<const ItemDef> crpHct; // CRP (column 22) and, when given, HCT (column 28)
    CellOpts crpOpts;
    int shortCrpBelow = 0;           // below this length: the short CRP/HCT record (MEK-6308CRP)
    ItemDef chmCrp{};
    ItemDef chmHbA1c{};
    CellOpts chmOpts;
    int dropBelow = 0;               // receptions shorter than this leave no trace at all
};

// "20" + YY + MM + DD from text columns 1-2, 4-5 and 7-8.
std::string NkDate(const Columns& text);
// "20" + the text with every "/" removed.
std::string SlashDate(const std::string& text);

// The blood count cells from column `first`, 6 apart (value 4, flag 2).
void NkBloodCells(ParseRun& run, const Columns& text, std::span<const ItemDef> items,
                  const CellOpts& opts, int first = 22);
// A CHM-4100 CRP or HbA1c record (L < 50), header and item; F6 for an empty one when `noData`.
void NkChmRecord(ParseRun& run, const std::string& record, const NkModel& model, bool noData);

void NkRecordEdit(ParseRun& run, const NkModel& model);

// A model whose short records are CHM-4100 records with these CRP and HbA1c items; `fullWidth`:
// whether their values get full-width signs.
NkModel NkChmModel(std::span<const ItemDef> blood, ItemDef crp, ItemDef hba1c, bool fullWidth);
// A model whose short records are CRP/HCT records written without full-width signs.
NkModel NkCrpModel(std::span<const ItemDef> blood, std::span<const ItemDef> crpHct);
// Date, defaults and result file of a record in text columns; an empty record gets the no-data
// ErrorLine and is handed over, and false is returned.
bool NkOpen(ParseRun& run, const Columns& text, std::size_t length);

// The 8-item blood count tables of the MEK-6308 (0490 codes) and MEK-6318 (0280 codes), shared
// with their CHM-4100 variants.
std::span<const ItemDef> Mek6308Blood();
std::span<const ItemDef> Mek6318Blood();
// The MEK-6400 blood count, shared with its CHM-4100 variant.
std::span<const ItemDef> Mek6400Blood();
// The MEK-6450 blood count, shared with its CHM-4100 variant.
std::span<const ItemDef> Mek6450Blood();
// The MEK-7222CRP model, which its CHM-4100 variant extends.
NkModel Mek7222Model();

} // namespace qz::parsers::hematology
