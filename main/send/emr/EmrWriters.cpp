/*
 * Fills the registry it is given with the electronic-record writers, each under a text key spelled
 * exactly like its function, so that a writer can be picked by name at run time.
 */
#include "main/send/emr/EmrWriters.h"

namespace qz::send {

// The compiler checks the function but not the text beside it, so a mistyped key still builds. A
// new writer needs a declaration in the header and a line here.
void RegisterEmrWriters(WriterRegistry& r)
{
    r.Add("OMLEdit", OMLEdit);
    r.Add("iDheartEdit", iDheartEdit);
    r.Add("QUALISEdit", QUALISEdit);
    r.Add("QUALISEdit2", QUALISEdit2);
    r.Add("FujitsuEdit", FujitsuEdit);
    r.Add("DSKarteEdit", DSKarteEdit);
    r.Add("TOSHIBAEdit", TOSHIBAEdit);
    r.Add("TOSHIBAEdit2", TOSHIBAEdit2);
    r.Add("IPPOEdit", IPPOEdit);
    r.Add("WISEMANEDIT", WISEMANEDIT);
    r.Add("MindTalkEdit", MindTalkEdit);
    r.Add("RACCOEdit", RACCOEdit);
    r.Add("BMLEdit", BMLEdit);
    r.Add("HalopeEdit", HalopeEdit);
    r.Add("KenshinEdit", KenshinEdit);
    r.Add("DigiKarEdit", DigiKarEdit);
    r.Add("CliplaEdit", CliplaEdit);
    r.Add("JDomeEdit", JDomeEdit);
    r.Add("FkartetEdit", FkartetEdit);
    r.Add("SimaChartEdit", SimaChartEdit);
    r.Add("HITACHIEdit", HITACHIEdit);
    r.Add("MovacalnetEdit", MovacalnetEdit);
    r.Add("OpenDolphinEdit", OpenDolphinEdit);
    r.Add("LabotecEdit", LabotecEdit);
    r.Add("PLANETNEXTEdit", PLANETNEXTEdit);
    r.Add("TAKEdit", TAKEdit);
}

} // namespace qz::send
