/*
 * Decides which writer serves each target of a send and holds the functions behind the writer
 * names. TargetOrder gives the fixed list of rows; a row's choose function looks at the send's
 * settings, instrument or mode and answers with a name, or with an empty string to run nothing.
 * That name is the only link to BuiltInWriters, where Find compares it exactly, case included, so
 * a name changed in a row must match the one its Register function adds.
 */
#include "main/send/core/WriterRegistry.h"

#include "main/send/dyna/DynaWriters.h"
#include "main/send/emr/EmrWriters.h"
#include "main/send/fileout/FileOutWriters.h"
#include "main/send/healthcheck/HealthCheckWriters.h"
#include "main/send/link/LinkWriters.h"

namespace qz::send {

namespace {

// The lambda keeps the bare pointer, so `writer` has to outlive the row; string literals do.
TargetRow Simple(int order, const char* section, const char* writer)
{
    return {order, section, [writer](const SendContext&) { return std::string(writer); }};
}

// Rows whose Format key picks one of several writers; a value no row names runs none.
TargetRow ByFormat(int order, const char* section, std::vector<std::pair<std::string, std::string>> choices,
                   const char* key = "Format")
{
    // The choices are copied into the row, while `section` and `key` stay pointers to literals.
    // The setting is asked for at each call, not when the row is built.
    return {order, section, [section, choices, key](const SendContext& c) {
                std::string f = c.Setting(section, key);
                // The first equal text wins: for YUYAMA, "1" gives YuyamaEdit2 and "3" falls
                // through to the empty name. An empty Format needs its own "" choice, since it is
                // not taken for "0".
                for (const auto& [value, writer] : choices)
                    if (f == value) return writer;
                return std::string();
            }};
}

} // namespace

const std::vector<TargetRow>& TargetOrder()
{
    static const std::vector<TargetRow> rows = {
        Simple(1, "WOLF", "WOLFEdit"),
        Simple(2, "WOLF2", "WOLF2Edit"),
        Simple(3, "SIMAZU", "SimazuEdit"),
        {4, "MEDICOM", [](const SendContext& c) { return c.kikiCd == "9010" ? std::string() : std::string("MedicomEdit"); }},
        {5, "ASTRO", [](const SendContext& c) {
             // Only "0" picks AstroEdit; every other value, an empty one included, picks
             // AstroEdit2, unlike the ByFormat rows.
             return std::string(c.Setting("ASTRO", "Format") == "0" ? "AstroEdit" : "AstroEdit2");
         }},
        ByFormat(6, "YUYAMA", {{"", "YuyamaEdit"}, {"0", "YuyamaEdit"}, {"1", "YuyamaEdit2"}, {"2", "YuyamaEdit3"}}),
        ByFormat(7, "OTHER", {{"", "OtherEdit"}, {"0", "OtherEdit"}, {"1", "OtherEdit2"}, {"2", "OtherEdit3"}}),
        Simple(8, "PSC", "PSCEdit"),
        {9, "DYNA", [](const SendContext& c) {
             // Output is more than a switch here: "1" picks DynaEdit for every instrument, while
             // "2" picks by instrument, so "2" with 1930 gives DynaEdit3 and "2" with 9010 runs
             // nothing.
             std::string out = c.Setting("DYNA", "Output");
             if (out == "1") return std::string("DynaEdit");
             if (out == "2") {
                 if (c.kikiCd == "9020") return std::string("DynaEdit2");
                 if (c.kikiCd == "1930") return std::string("DynaEdit3");
                 if (c.kikiCd == "0120") return std::string("DynaEdit4");
             }
             return std::string();
         }},
        Simple(10, "OML", "OMLEdit"),
        Simple(11, "IDheart", "iDheartEdit"),
        {12, "QUALIS", [](const SendContext& c) {
             return std::string(c.Setting("QUALIS", "OutMode") == "0" ? "QUALISEdit" : "QUALISEdit2");
         }},
        Simple(13, "FUJITSU", "FujitsuEdit"),
        Simple(14, "DSKARTE", "DSKarteEdit"),
        ByFormat(15, "TOSHIBA", {{"", "TOSHIBAEdit"}, {"0", "TOSHIBAEdit"}, {"1", "TOSHIBAEdit2"}}),
        Simple(16, "IPPO", "IPPOEdit"),
        Simple(17, "WISEMAN", "WISEMANEDIT"),
        Simple(18, "MindTalk", "MindTalkEdit"),
        Simple(19, "RACCO", "RACCOEdit"),
        Simple(20, "BML", "BMLEdit"),
        Simple(21, "Halope", "HalopeEdit"),
        Simple(22, "Kenshin", "KenshinEdit"),
        {23, "Kenshin2", [](const SendContext& c) { return c.sendMode == "2" ? std::string("Kenshin2Edit") : std::string(); }},
        Simple(24, "HITACHI", "HITACHIEdit"),
        Simple(25, "HITACHI2", "HITACHIEdit2"),
        Simple(26, "f-kartet", "FkartetEdit"),
        {27, "Kenshin3", [](const SendContext& c) { return c.sendMode == "2" ? std::string("Kenshin3Edit") : std::string(); }},
        Simple(28, "SimaChart", "SimaChartEdit"),
        Simple(29, "Movacalnet", "MovacalnetEdit"),
        Simple(30, "Labotec", "LabotecEdit"),
        Simple(31, "OpenDolphin", "OpenDolphinEdit"),
        Simple(32, "DigiKar", "DigiKarEdit"),
        Simple(33, "Clipla", "CliplaEdit"),
        Simple(34, "PlanetNext", "PLANETNEXTEdit"),
        Simple(35, "TAK", "TAKEdit"),
        Simple(36, "J-Dome", "JDomeEdit"),
        Simple(37, "AICLINIC", "AICLINICEdit"),
        Simple(38, "DRS", "DRSEdit"),
        Simple(39, "SECOM", "SECOMEdit"),
        Simple(40, "Dopanet", "DopanetEdit"),
        Simple(41, "NDSoft", "NDSoftEdit"),
        Simple(42, "SECOMOwel", "SECOMOWELEdit"),
        // Spirometry only: a record of another instrument is not this target's and keeps its own result.
        {43, "MNES", [](const SendContext& c) { return c.kikiCd == "1150" ? std::string("MNESEdit") : std::string(); }},
        Simple(44, "FALCO", "FALCOEdit"),
    };
    return rows;
}

const WriterRegistry& BuiltInWriters()
{
    static const WriterRegistry registry = [] {
        // Add assigns by name, so a name registered twice keeps the function and failure code of
        // the later call.
        WriterRegistry r;
        RegisterLinkWriters(r);
        RegisterDynaWriters(r);
        RegisterEmrWriters(r);
        RegisterFileOutWriters(r);
        RegisterHealthCheckWriters(r);
        return r;
    }();
    return registry;
}

} // namespace qz::send
