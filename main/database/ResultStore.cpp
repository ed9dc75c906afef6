#include "main/database/ResultStore.h"

#include "base/database/DbDetail.h"
#include "base/database/KensaBody.h"
#include "base/foundation/Sqlite.h"
#include "main/database/PendingSends.h"

namespace qz::db {

ItemWriter ChooseItemWriter(std::string_view orderPt, std::string_view kikiCd)
{
    if (orderPt == "2" || orderPt == "5" || kikiCd == "9050" || kikiCd == "9060")
        return ItemWriter::MergeByCode;
    if (orderPt == "6")
        return ItemWriter::Renumber;
    return ItemWriter::Replace;
}

void KensaResultSave(Database& db, std::string_view keyNo, JyusinData& data, int lastLine, std::string_view letter,
                     const HeadSaveContext& ctx, ItemWriter writer, std::string_view kikiCd,
                     const std::function<void(Database&)>& alsoStore)
{
    std::string key(keyNo), sameDay(letter);
    KensaResultSave(
        db, [&](std::string& k, std::string& l) { k = key, l = sameDay; }, data, lastLine, ctx, writer, kikiCd,
        alsoStore);
}

void KensaResultSave(Database& db, const std::function<void(std::string& keyNo, std::string& letter)>& decide,
                     JyusinData& data, int lastLine, const HeadSaveContext& ctx, ItemWriter writer,
                     std::string_view kikiCd, const std::function<void(Database&)>& alsoStore)
{
    KensaResultSave(db, decide, data, WholeLines(data, lastLine), ctx, writer, kikiCd, alsoStore);
}

void KensaResultSave(Database& db, const std::function<void(std::string& keyNo, std::string& letter)>& decide,
                     JyusinData& head, const LineFeed& items, const HeadSaveContext& ctx, ItemWriter writer,
                     std::string_view kikiCd, const std::function<void(Database&)>& alsoStore)
{
    // The rack entry is consumed only once the whole record is stored: a failed store leaves it
    // for the retry at the next tick.
    HeadSaveContext local = ctx;
    RackTable rackCopy;
    if (ctx.rack) {
        rackCopy.ids = ctx.rack->ids;
        local.rack = &rackCopy;
    }
    // A savepoint when the caller holds a transaction that gathers several records.
    detail::WriteScope tx(db);
    // First, so that it can still refuse the whole record before anything is written.
    if (alsoStore) alsoStore(db);
    std::string keyNo, letter;
    decide(keyNo, letter);
    // A result stored again under a key that was sent: the targets get the new values.
    RecordValuesWatch watch(db, keyNo);
    KensaHeadSave(db, keyNo, head, letter, local);
    // A file whose first line carries no item code (the carrier line of a side file) stores its
    // header alone, also where the merging writer would take an empty line as an item.
    if (!head.at(0, 7).empty()) {
        switch (writer) {
        case ItemWriter::MergeByCode: KensaBodySaveCD(db, keyNo, items); break;
        case ItemWriter::Renumber: KensaBodySaveRenban(db, keyNo, items); break;
        case ItemWriter::Replace: KensaBodySave(db, keyNo, items, kikiCd); break;
        }
    }
    watch.Settle();
    tx.commit();
    if (ctx.rack) {
        for (std::size_t p = 0; p < ctx.rack->ids.size(); ++p) {
            if (!ctx.rack->ids[p].empty() && rackCopy.ids[p].empty()) {
                ctx.rack->ids[p].clear();
                if (ctx.rack->cleared)
                    ctx.rack->cleared(static_cast<int>(p));
            }
        }
    }
}

} // namespace qz::db
