#include "main/send/fileout/FileOutWriters.h"

namespace qz::send {

void RegisterFileOutWriters(WriterRegistry& r)
{
    r.Add("WOLFEdit", WOLFEdit);
    r.Add("SimazuEdit", SimazuEdit);
    r.Add("MedicomEdit", MedicomEdit);
    r.Add("AstroEdit", AstroEdit);
    r.Add("AstroEdit2", AstroEdit2);
    r.Add("YuyamaEdit", [](SendContext& c) { return YuyamaEdit(c); });
    r.Add("YuyamaEdit2", [](SendContext& c) { return YuyamaEdit2(c); });
    r.Add("YuyamaEdit3", [](SendContext& c) { return YuyamaEdit3(c); });
    r.Add("OtherEdit", OtherEdit);
    r.Add("OtherEdit2", OtherEdit2);
    r.Add("OtherEdit3", OtherEdit3);
    r.Add("PSCEdit", PSCEdit);
    r.Add("WOLF2Edit", WOLF2Edit);
    r.Add("HITACHIEdit2", HITACHIEdit2);
    r.Add("DRSEdit", DRSEdit);
    r.Add("SECOMEdit", SECOMEdit);
    r.Add("MNESEdit", MNESEdit);
    r.Add("SECOMOWELEdit", SECOMOWELEdit);
    r.Add("DopanetEdit", DopanetEdit);
    r.Add("AICLINICEdit", AICLINICEdit);
    r.Add("NDSoftEdit", NDSoftEdit);
    r.Add("FALCOEdit", FALCOEdit);
}

} // namespace qz::send
