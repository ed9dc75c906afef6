/*
 * Resolves where an editor window gets its rows, then builds that window and runs it modally. The
 * entry points differ only in the MasterFile they pick; all end in Run, which has MakeMasterForm
 * choose between the program's table and the file on disk. The caller's context stays unchanged,
 * since the window receives a copy that carries the resolved data folder.
 */
#include "main/masters/MasterForms.h"

#include "base/foundation/Settings.h"
#include "main/masters/MasterFileForm.h"

namespace qz::masters {
namespace {

void Run(const MasterFile& file, const MasterContext& ctx)
{
    std::unique_ptr<MasterFileForm> form = MakeMasterForm(file, ctx);
    form->exec();
}

} // namespace

std::unique_ptr<MasterFileForm> MakeMasterForm(const MasterFile& file, const MasterContext& ctx)
{
    std::filesystem::path folder = ctx.dataFolder;
    // A folder given in the context wins over the settings; with neither, the path stays empty and
    // is passed on like that.
    if (folder.empty() && ctx.settings) folder = ctx.settings->DataFolder();
    // The program's table, unless the start-up never loaded it (its switch was off): then the
    // file, so that a save does not replace it by the rows typed in this window alone.
    bool loaded = file.programTable && ctx.tables.current &&
                  (file.loadedByKey.empty() ||
                   (ctx.settings && ctx.settings->Get(file.loadedBySection, file.loadedByKey) == "1"));
    SettingsTable start;
    // A file with a loadedByKey takes the program's table only if settings are present and hold
    // exactly "1"; with null settings its rows come from the file.
    if (loaded) {
        start = ctx.tables.current().*file.programTable;
    } else {
        // Has to precede LoadTable, so that the load reads what this step wrote.
        if (file.writeMissing) file.writeMissing(folder);
        LoadTable(start, file.rule, folder);
    }
    MasterContext c = ctx;
    c.dataFolder = folder;
    return std::make_unique<MasterFileForm>(file, std::move(start), std::move(c), ctx.parent);
}

void FormKijyun(const MasterContext& ctx) { Run(KijyunFile(), ctx); }
void FormHenkan(const MasterContext& ctx) { Run(HenkanFile(), ctx); }
void FormEntryEdit(const MasterContext& ctx) { Run(EntryFile(), ctx); }
void FormGluEdit(const MasterContext& ctx) { Run(GluFile(), ctx); }
void FormOrderToshiba(const MasterContext& ctx) { Run(OrderToshibaFile(), ctx); }
void FormKomokuJdome(const MasterContext& ctx) { Run(Komoku2380File(), ctx); }

void FormKomoku(const MasterContext& ctx, std::string_view kikiCd)
{
    if (const MasterFile* file = KomokuFile(kikiCd)) Run(*file, ctx);
}

void FormItemTable(const MasterContext& ctx, std::string_view kikiCd)
{
    if (kikiCd == "2380") FormKomokuJdome(ctx);
    else FormKomoku(ctx, kikiCd);
}

} // namespace qz::masters
