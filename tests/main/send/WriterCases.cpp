#include "tests/main/send/WriterCases.h"

namespace qz::send::test {

const std::vector<WriterCase>& WriterCases()
{
    static const std::vector<WriterCase> cases = {
        {"OMLEdit", "OML", {}},
        {"iDheartEdit", "IDheart", {}},
        {"QUALISEdit", "QUALIS", {{"OutMode", "0"}}},
        {"FujitsuEdit", "FUJITSU", {{"FilePT", "5"}}},
        {"DSKarteEdit", "DSKARTE", {}},
        {"TOSHIBAEdit", "TOSHIBA", {}},
        {"TOSHIBAEdit2", "TOSHIBA", {{"Format", "1"}}},
        {"IPPOEdit", "IPPO", {}},
        {"WISEMANEDIT", "WISEMAN", {}},
        {"MindTalkEdit", "MindTalk", {}},
        {"RACCOEdit", "RACCO", {}},
        {"BMLEdit", "BML", {}, false},
        {"HalopeEdit", "Halope", {}, false},
        {"DynaEdit", "DYNA", {}},
        {"WOLFEdit", "WOLF", {}},
        {"SimazuEdit", "SIMAZU", {}},
        {"YuyamaEdit", "YUYAMA", {}},
        {"YuyamaEdit2", "YUYAMA", {{"Format", "1"}}},
        {"YuyamaEdit3", "YUYAMA", {{"Format", "2"}}, false},
        {"MedicomEdit", "MEDICOM", {}, false},
        {"AstroEdit", "ASTRO", {{"Format", "0"}}, false},
        {"AstroEdit2", "ASTRO", {{"Format", "1"}}, false},
        {"OtherEdit", "OTHER", {}},
        {"OtherEdit2", "OTHER", {{"Format", "1"}}},
        {"OtherEdit3", "OTHER", {{"Format", "2"}}},
        {"PSCEdit", "PSC", {}},
        {"DigiKarEdit", "DigiKar", {}},
        {"CliplaEdit", "Clipla", {}},
        {"JDomeEdit", "J-Dome", {}},
        {"FkartetEdit", "f-kartet", {}},
        {"SimaChartEdit", "SimaChart", {}},
        {"HITACHIEdit", "HITACHI", {}},
        {"MovacalnetEdit", "Movacalnet", {}},
        {"OpenDolphinEdit", "OpenDolphin", {}},
        {"LabotecEdit", "Labotec", {}},
        {"PLANETNEXTEdit", "PlanetNext", {}},
        {"TAKEdit", "TAK", {}},
        {"WOLF2Edit", "WOLF2", {}},
        {"HITACHIEdit2", "HITACHI2", {}},
        {"DRSEdit", "DRS", {}, false},
        {"SECOMEdit", "SECOM", {}},
        {"SECOMOWELEdit", "SECOMOwel", {}},
        {"DopanetEdit", "Dopanet", {}},
        {"AICLINICEdit", "AICLINIC", {}},
        {"NDSoftEdit", "NDSoft", {}},
        {"FALCOEdit", "FALCO", {}},
    };
    return cases;
}

} // namespace qz::send::test
