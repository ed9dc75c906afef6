#include "main/mainwindow/SettingsLoader.h"

#include "main/mainwindow/IniEditor.h"

#include "base/foundation/NtIni.h"
#include "base/foundation/Settings.h"
#include "base/foundation/NumberText.h"
#include "base/foundation/Text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace qz::mainwindow {

namespace {

// What an empty value gives.
enum class Empty {
    Kept,       // stays empty
    Memory,     // the default, in memory only
    WriteBack,  // the default, also written into the file
};

struct KeyRule {
    const char* key;
    Empty empty;
    const char* def;
};

struct FirstKey {
    const char* key;
    const char* value;
};

// Placeholders in defaults and first-start values.
constexpr const char* kData = "\x01" "DATA";      // prepared data folder
constexpr const char* kAppPath = "\x01" "APP";    // value just read from AppPath
constexpr const char* kUser = "\x01" "USER";
constexpr const char* kDispX = "\x01" "DISPX";
constexpr const char* kDispY = "\x01" "DISPY";
constexpr const char* kSlotCode = "\x01" "N4";    // slot number in four digits
constexpr const char* kSlotName = "\x01" "NAME";  // "機器" + slot number
constexpr const char* kPort = "\x01" "PORT";
constexpr const char* kDataSub = "\x02";           // data folder joined with the rest of the text

// ---- section User, first-start writes (two groups around BarCode) ---------------------------
const FirstKey kUserFirst1[] = {
    {"MCCnt", "1"}, {"DeleteDisp", "1"},
    {"DispX", kDispX}, {"DispY", kDispY}, {"DispPos", "0"},
    {"DispQZB", "QZ_Base"}, {"DispSend", "送 信"}, {"DispDelete", "削 除"}, {"DispPrint", "印 刷"},
    {"AppPath", kData}, {"AppUser", kUser},
    {"JyusinDataPath", "\x02QZ_CommOut"}, {"JyusinDataPath2", "\x02QZ_CommOut2"},
    {"JyusinWKPath", "\x02QZ_CommWK"}, {"KarteWKPath", "\x02QZ_CommKarteWK"},
    {"JyusinDataPath3", "\x02QZ_CommOut3"}, {"DbPath", kData}, {"HospName", ""},
    {"Patient", "1"}, {"PathPatient", ""}, {"FilePatient", ""},
    {"PatientOut", "0"}, {"PathPatientOut", ""}, {"FilePatientOut", ""},
    {"PatientOutSex", "1"}, {"PatientOutBirth", "1"}, {"PrintMode", "1"},
    {"Open", "0"}, {"Close", "0"}, {"NaviDisp", "0"}, {"DispStatus", "0"}, {"ReSend", "0"},
    {"TaniSend", "0"}, {"LogSave", "0"}, {"SendOther", "0"}, {"Entry", "0"}, {"Entry2", "0"},
    {"ReView", "0"}, {"Animal", "0"}, {"NyouHantei", "0"}, {"IDEntry", "0"}, {"YMDAdd", "0"},
    {"ID0", "0"}, {"ID_Folder", ""}, {"ViewOrder", "0"}, {"ViewFont", "10"}, {"ViewDisp", "0"},
    {"ViewDispInit", "0"}, {"Option1", "0"},
};
const FirstKey kUserFirst2[] = {
    {"KensaSYA_R", "0"}, {"KensaKaisu", "0"}, {"KensaGlu", "0"}, {"KaisyaQZB", "HVM"},
    {"OutSeq", "0,1,2,3,4"}, {"QZBaseNew", "1"}, {"KijyunInit", "0"}, {"ApacheCheck", "0"},
};
const FirstKey kBarCodeFirst[] = {
    {"BarStyle", "3"}, {"BarStart", "A"}, {"BarStop", "A"}, {"BarCheck", "0"}, {"BarShowData", "0"},
    {"BarOut", "1"}, {"BarPrinter", ""}, {"BarStartY", "0"}, {"BarStartX", "0"},
    {"BarLineWeight", "0"}, {"BarAlign", "0"}, {"BarDpi", "6"},
};
const FirstKey kLabelFirst[] = {
    {"LabelOut", "1"}, {"LabelPrinter", ""}, {"LabelStartY", "0"}, {"LabelStartX", "0"},
};
const FirstKey kSlotFirst[] = {
    {"Mcd", kSlotCode}, {"FullName", kSlotName}, {"Name", kSlotName}, {"CrpName", ""}, {"Name2", ""},
    {"Port", kPort}, {"BaudRate", "9600"}, {"DataBits", "8"}, {"Parity", "n"}, {"StopBits", "1"},
    {"Handshake", "N"}, {"TimeOut", "100"}, {"Delimiter", "0"}, {"IDEntry", "0"}, {"DispLay", "0"},
    {"Connect", "0"}, {"OutSend", "0"}, {"InData", ""}, {"LaboOut", ""}, {"Log", "1"}, {"Print", "0"},
    {"PDevice", ""}, {"AddEntry", "0"}, {"AddName", ""}, {"OutMode", ""}, {"HbA1c", ""}, {"Tani", ""},
    {"Interval", ""}, {"Tusin", ""}, {"Wav", "0"}, {"WavFile", ""}, {"OrderPT", ""}, {"OrderKey", ""},
    {"OrderPath", ""}, {"Path2", ""}, {"OutPtn", ""}, {"OutIP", ""}, {"OrderPT2", ""},
    {"OrderKey2", ""}, {"OrderPath2", ""}, {"LocalIP", ""}, {"LocalPort", ""}, {"RemoteIP", ""},
    {"RemotePort", ""}, {"TCPIP", ""}, {"TCPIP_Use", "0"}, {"LogMeisai", "0"}, {"Kaisya", "HVM"},
    {"InPtn", "0"}, {"DataCnt", "0"}, {"LotPtn", "0"}, {"ComWait", "0"}, {"OrderXS", "0"},
    {"Protocol", "2"}, {"OrderPathRosyu", "0"}, {"RefrecsHz", "3"}, {"RefrecsShigeki", "1"},
    {"Preview", "0"}, {"Comment", ""}, {"FT01Format", "0"}, {"FileDelete", "1"}, {"MeisaiOut", "0"},
    {"MostCSV", "0"}, {"EyeFormat", "0"}, {"OutIngaiPath", ""},
};
static_assert(std::size(kSlotFirst) == 65);

// The output-target sections in loading order; the first start writes Output "0" into each.
const char* const kTargets[] = {
    "WOLF", "WOLF2", "SIMAZU", "MEDICOM", "ASTRO", "YUYAMA", "OTHER", "PSC", "DYNA", "OML",
    "IDheart", "QUALIS", "FUJITSU", "DSKARTE", "TOSHIBA", "IPPO", "WISEMAN", "MindTalk", "RACCO",
    "BML", "Halope", "Kenshin", "Kenshin2", "HITACHI", "HITACHI2", "f-kartet", "Kenshin3",
    "SimaChart", "Movacalnet", "Labotec", "OpenDolphin", "DigiKar", "Clipla", "PlanetNext", "TAK",
    "J-Dome", "AICLINIC", "DRS", "SECOM", "Dopanet", "NDSoft", "SECOMOwel", "MNES", "FALCO",
};

// ---- reading ---------------------------------------------------------------------------------
const KeyRule kUserRead1[] = {
    {"MCCnt", Empty::Kept, ""},
    {"JyusinDataPath", Empty::WriteBack, "\x02QZ_CommOut"},
    {"JyusinDataPath2", Empty::WriteBack, "\x02QZ_CommOut2"},
    {"JyusinWKPath", Empty::WriteBack, "\x02QZ_CommWK"},
    {"KarteWKPath", Empty::WriteBack, "\x02QZ_CommKarteWK"},
    {"DeleteDisp", Empty::WriteBack, "1"},
    {"DispX", Empty::Kept, ""}, {"DispY", Empty::Kept, ""},
    {"DispPos", Empty::WriteBack, "0"},
    {"DispQZB", Empty::WriteBack, "QZ_Base"}, {"DispSend", Empty::WriteBack, "送 信"},
    {"DispDelete", Empty::WriteBack, "削 除"}, {"DispPrint", Empty::WriteBack, "印 刷"},
    {"AppPath", Empty::Kept, ""},  // switches the settings file (see LoadUser)
    {"DbPath", Empty::WriteBack, kAppPath},
    {"AppUser", Empty::Kept, ""}, {"HospName", Empty::Kept, ""}, {"HospCD", Empty::Kept, ""},
    {"Patient", Empty::Kept, ""}, {"PathPatient", Empty::Kept, ""}, {"FilePatient", Empty::Kept, ""},
    {"Patient2", Empty::Kept, ""}, {"PathPatient2", Empty::Kept, ""},
    {"FilePatient2", Empty::Kept, ""}, {"PatientOut", Empty::Kept, ""},
    {"PathPatientOut", Empty::Kept, ""}, {"FilePatientOut", Empty::Kept, ""},
    {"PatientOutSex", Empty::Kept, ""}, {"PatientOutBirth", Empty::Kept, ""},
    {"PrintMode", Empty::Kept, ""},
    // The patient hand-over file that the reader of order link 5 appends to (empty: none).
    {"KanjaOutFile", Empty::Kept, ""},
    {"TaniPrint", Empty::WriteBack, "0"}, {"FlgPrint", Empty::WriteBack, "0"},
    {"Open", Empty::WriteBack, "0"}, {"Open2", Empty::WriteBack, "0"},
    {"NaviDisp", Empty::WriteBack, "0"}, {"Close", Empty::WriteBack, "0"},
    {"DispStatus", Empty::WriteBack, "0"}, {"ReSend", Empty::WriteBack, "0"},
    {"TaniSend", Empty::WriteBack, "0"}, {"LogSave", Empty::WriteBack, "0"},
    {"SendOther", Empty::WriteBack, "0"}, {"Entry", Empty::WriteBack, "0"},
    {"Entry2", Empty::WriteBack, "0"}, {"IDCLR", Empty::WriteBack, "0"},
    {"ReView", Empty::WriteBack, "0"}, {"Animal", Empty::WriteBack, "0"},
    {"NyouHantei", Empty::WriteBack, "0"},
    {"IDEntry", Empty::WriteBack, "0"},  // also labels the ID box (see LoadUser)
    {"YMDAdd", Empty::WriteBack, "0"},
    {"ID0", Empty::Kept, ""}, {"ID_Folder", Empty::Kept, ""},  // rule over both (see LoadUser)
    {"ViewOrder", Empty::WriteBack, "0"}, {"ViewFont", Empty::WriteBack, "10"},
    {"ViewDisp", Empty::WriteBack, "1"}, {"ViewDispInit", Empty::WriteBack, "1"},
    {"Option1", Empty::WriteBack, "0"},
};
const KeyRule kBarCodeRead[] = {
    {"BarStyle", Empty::WriteBack, "3"}, {"BarStart", Empty::Kept, ""}, {"BarStop", Empty::Kept, ""},
    {"BarCheck", Empty::WriteBack, "0"}, {"BarName", Empty::WriteBack, "0"},
    {"BarShowData", Empty::WriteBack, "0"}, {"BarOrderOut", Empty::WriteBack, "0"},
    {"BarOut", Empty::WriteBack, "1"}, {"BarPrinter", Empty::Kept, ""},
    {"BarStartY", Empty::WriteBack, "0"}, {"BarStartX", Empty::WriteBack, "0"},
    {"BarLineWeight", Empty::WriteBack, "0"}, {"BarAlign", Empty::WriteBack, "0"},
    {"BarDpi", Empty::WriteBack, "6"},
};
const KeyRule kLabelRead[] = {
    {"LabelOut", Empty::WriteBack, "1"}, {"LabelPrinter", Empty::Kept, ""},
    {"LabelStartY", Empty::WriteBack, "0"}, {"LabelStartX", Empty::WriteBack, "0"},
};
const KeyRule kUserRead2[] = {
    {"KensaSYA_R", Empty::WriteBack, "0"}, {"KensaKaisu", Empty::WriteBack, "0"},
    {"KensaGlu", Empty::WriteBack, "0"}, {"KaisyaQZB", Empty::WriteBack, "HVM"},
    {"OutSeq", Empty::WriteBack, "0,1,2,3,4"}, {"QZBaseNew", Empty::WriteBack, "0"},
    {"KijyunInit", Empty::WriteBack, "0"}, {"ApacheCheck", Empty::WriteBack, "0"},
};
// Slot keys in reading order. DataCnt, Comment and FT01Format are read only for one code each.
const KeyRule kSlotRead[] = {
    {"Mcd", Empty::Kept, ""}, {"Name", Empty::Kept, ""}, {"Port", Empty::Kept, ""},
    {"BaudRate", Empty::Kept, ""}, {"DataBits", Empty::Kept, ""}, {"Parity", Empty::Kept, ""},
    {"StopBits", Empty::Kept, ""}, {"Handshake", Empty::Kept, ""}, {"TimeOut", Empty::Kept, ""},
    {"Delimiter", Empty::Kept, ""}, {"DispLay", Empty::Kept, ""}, {"Connect", Empty::Kept, ""},
    {"IDEntry", Empty::Kept, ""}, {"OutSend", Empty::Kept, ""}, {"InData", Empty::Kept, ""},
    {"LaboOut", Empty::Kept, ""}, {"Log", Empty::WriteBack, "1"}, {"Print", Empty::WriteBack, "0"},
    {"PDevice", Empty::Kept, ""}, {"AddEntry", Empty::WriteBack, "0"}, {"AddName", Empty::Kept, ""},
    {"OutMode", Empty::WriteBack, "0"}, {"HbA1c", Empty::WriteBack, "1"},
    {"Tani", Empty::WriteBack, "0"}, {"Interval", Empty::WriteBack, ""},
    {"Tusin", Empty::WriteBack, "0"}, {"Wav", Empty::WriteBack, "0"}, {"WavFile", Empty::Kept, ""},
    {"OrderPT", Empty::WriteBack, "0"}, {"OrderKey", Empty::Kept, ""}, {"OrderPath", Empty::Kept, ""},
    {"OrderPT2", Empty::WriteBack, "0"}, {"OrderKey2", Empty::Kept, ""},
    {"OrderPath2", Empty::Kept, ""}, {"Path2", Empty::Kept, ""}, {"OutPtn", Empty::Kept, ""},
    {"OutIP", Empty::Kept, ""}, {"LocalIP", Empty::Kept, ""}, {"LocalPort", Empty::Kept, ""},
    {"RemoteIP", Empty::Kept, ""}, {"RemotePort", Empty::Kept, ""}, {"TCPIP", Empty::Kept, ""},
    {"TCPIP_Use", Empty::Memory, "0"}, {"AddEntry2", Empty::WriteBack, "0"},
    {"AddName2", Empty::Kept, ""}, {"LogMeisai", Empty::WriteBack, "0"},
    {"Kaisya", Empty::Kept, ""}, {"InPtn", Empty::WriteBack, "0"},
    {"DataCnt", Empty::WriteBack, "18"},  // code 1460 only
    {"LotPtn", Empty::WriteBack, "0"}, {"ComWait", Empty::WriteBack, "0"},
    {"OrderXS", Empty::WriteBack, "0"}, {"Protocol", Empty::WriteBack, "2"},
    {"OrderPathRosyu", Empty::WriteBack, ""}, {"RefrecsHz", Empty::WriteBack, "3"},
    {"RefrecsShigeki", Empty::WriteBack, "1"}, {"Preview", Empty::WriteBack, "0"},
    {"Comment", Empty::WriteBack, "1"},     // code 2580 only
    {"FT01Format", Empty::WriteBack, "0"},  // code 2620 only
    {"FileDelete", Empty::WriteBack, "1"}, {"MeisaiOut", Empty::WriteBack, "0"},
    {"MostCSV", Empty::WriteBack, "0"}, {"EyeFormat", Empty::WriteBack, "0"},
    {"OutIngaiPath", Empty::WriteBack, ""},
};

// Output-target sections: no key is ever written back. "!buttons" marks the send-button step.
constexpr const char* kButtons = "!buttons";
struct TargetSection {
    const char* name;
    const char* caption;  // default of SendBtnName
    std::vector<KeyRule> keys;
};

KeyRule K(const char* key) { return {key, Empty::Kept, ""}; }
KeyRule M(const char* key, const char* def) { return {key, Empty::Memory, def}; }

const std::vector<TargetSection>& Targets()
{
    static const KeyRule O = M("Output", "0"), P = K("Path"), F = K("File"), SB = M("SendBtn", "0"),
                         SBN = M("SendBtnName", ""), BT = K(kButtons);
    static const std::vector<TargetSection> t = {
        // BaseFolder: the folder that holds the product's public_html; PathMap: its Windows folders.
        {"QZ_Base", "", {O, K("PathLabo"), K("PathGazou"), K("BaseFolder"), K("PathMap")}},
        {"WOLF", "送信(個別)", {O, P, F, SB, SBN, BT}},
        {"WOLF2", "送信(個別)", {O, P, F, SB, SBN, BT, M("KensaKaisya", "HVM")}},
        {"SIMAZU", "送信(個別)", {O, P, F, SB, SBN, BT}},
        {"MEDICOM", "送信(個別)",
         {O, P, F, K("Kensa"), M("TimeOutPut", "0"), SB, SBN, BT, K("!KaisyaCnt")}},
        {"ASTRO", "送信(個別)", {O, M("Format", "0"), P, F, SB, SBN, BT}},
        {"YUYAMA", "送信(個別)",
         {O, P, F, K("Keta"), M("Format", "0"), K("Kensa"), SB, SBN, BT, M("Order", "0")}},
        {"OTHER", "送信(個別)", {O, P, F, SB, SBN, BT, M("Format", "0")}},
        {"PSC", "送信(個別)", {O, P, F, K("Company"), SB, SBN, BT}},
        {"DYNA", "送信(個別)",
         {O, P, F, K("MDB"), K("OutMode"), SB, SBN, BT, M("Order", "0"), K("OrderOutPath")}},
        {"OML", "送信(個別)", {O, P, F, SB, SBN, BT}},
        {"IDheart", "送信(個別)", {O, P, F, SB, SBN, BT}},
        {"QUALIS", "送信(個別)",
         {O, P, F, K("CenterCD"), K("CenterNM"), M("OutMode", "0"), SB, SBN, BT}},
        {"FUJITSU", "送信(個別)",
         {O, P, F, K("Kensa"), K("Master"), M("Record", "A1"), SB, SBN, BT, M("OutPtn", "0"),
          M("Format", "0"), M("FilePT", "0"), K("!FilePTFix"), K("!FileAddYmd")}},
        {"DSKARTE", "送信(個別)", {O, P, F, K("GaichuCD"), SB, SBN, BT}},
        {"TOSHIBA", "送信(個別)",
         {O, P, F, SB, SBN, BT, M("Order", "0"), M("Format", "0"), K("Kensa"), M("Record", "A1")}},
        {"IPPO", "送信(個別)", {O, P, F, SB, SBN, BT}},
        {"WISEMAN", "送信(個別)", {O, P, F, K("Kensa"), K("Keta"), SB, SBN, BT}},
        {"MindTalk", "送信(個別)", {O, P, F, K("Kensa"), SB, SBN, BT}},
        {"RACCO", "送信(個別)",
         {O, P, F, K("Kensa"), M("JyutakuPtn", "0"), SB, SBN, BT, M("Order", "0")}},
        {"BML", "送信(個別)", {O, P, F, SB, SBN, BT}},
        {"Halope", "送信(個別)", {O, P, F, SB, SBN, BT}},
        // LaboFolder, LocalServer, ImageEditor: the health-check and registry forms' hand-over
        // settings (main/healthcheck/HandOverSettings.h), read whatever Output says.
        {"Kenshin", "送信(個別)",
         {O, SB, SBN, BT, K("Path1040"), K("Path1721"), K("Path2390"), K("Path2650"), K("LaboFolder"),
          K("LocalServer"), K("ImageEditor")}},
        {"Kenshin2", "送信(個別)",
         {O, P, K("KikanCD"), K("SeikyuKikanName"), K("SeikyuName"), K("KenshinKbn"),
          K("KensaKbn"), K("SibuCD"), SB, SBN, BT}},
        {"HITACHI", "送信(個別)",
         {O, P, F, SB, SBN, BT, M("Order", "0"), K("Kensa"), M("Record", "A1")}},
        // SinryoCD belongs to section HITACHI but is read here, after HITACHI2's Order.
        {"HITACHI2", "送信(個別)",
         {O, P, F, SB, SBN, BT, M("Order", "0"), K("!HITACHI.SinryoCD"), M("Keta", "5")}},
        {"f-kartet", "送信(個別)", {O, P, F, SB, SBN, BT, K("Kaisya")}},
        {"Kenshin3", "送信(個別)",
         {O, P, K("KikanCD"), K("SeikyuKikanName"), K("SeikyuKikanTEL"), K("SeikyuKikanYUBIN"),
          K("SeikyuKikanADD"), K("HokenNo"), SB, SBN, BT}},
        {"SimaChart", "送信(個別)", {O, P, F, K("Kensa"), SB, SBN, BT}},
        {"Movacalnet", "送信(個別)", {O, P, F, K("Keta"), SB, SBN, BT}},
        {"Labotec", "送信(個別)", {O, P, F, K("Kensa"), K("Keta"), SB, SBN, BT}},
        {"OpenDolphin", "送信(個別)", {O, P, F, K("Kensa"), K("Keta"), SB, SBN, BT}},
        {"DigiKar", "送信(ﾃﾞｼﾞｶﾙ)", {O, P, F, SB, SBN, BT, M("Kaisya", "halvemoor")}},
        {"Clipla", "送信(Clipla)", {O, P, F, SB, SBN, BT}},
        {"PlanetNext", "送信(個別)", {O, P, F, K("Kensa"), SB, SBN, BT}},
        // TAK has no send button and no form: a site writes its four keys into the file by hand.
        {"TAK", "", {O, P, F, K("Kensa")}},
        {"J-Dome", "送信(J-Dome)", {O, P, F, SB, SBN, BT}},
        {"AICLINIC", "送信(AI)", {O, P, F, K("Kensa"), SB, SBN, BT}},
        {"DRS", "送信(DRS)", {O, P, F, SB, SBN, BT}},
        {"SECOM", "送信(SECOM)",
         {O, P, F, K("HospID"), K("DoctorID"), SB, SBN, BT, M("Keta", "0")}},
        {"Dopanet", "送信(Dopanet)", {O, P, F, SB, SBN, BT}},
        // Everything after Output, the button step included, only when Output is "1".
        {"NDSoft", "送信(個別)", {O, K("!OutputGate"), P, F, K("Kensa"), SB, SBN, BT}},
        {"SECOMOwel", "送信(SECOMOWEL)", {O, P, F, K("HospID"), SB, SBN, BT, M("Keta", "0")}},
        {"MNES", "送信(MNES)", {O, P, F, SB, SBN, BT}},
        {"FALCO", "送信(個別)", {O, P, F, K("Kensa"), SB, SBN, BT}},
    };
    return t;
}

std::string FloatText(float v)
{
    return qz::CNumber(static_cast<double>(v), qz::CFormat::Shortest, 7);
}

class Loader {
public:
    Loader(const LoaderInput& in, qz::Settings& sink)
        : in_(in), sink_(sink), data_(in.dataFolder.string()),
          ini_(std::make_unique<IniEditor>(in.dataFolder / "QZ_Varnet.ini"))
    {
        result_.appPath = in.dataFolder;
    }

    LoaderResult Run()
    {
        NoteUnreadable();
        result_.firstStart = !ini_->existed();
        if (result_.firstStart) {
            WriteFirstStart();
            // The defaults are read back from the file: when it cannot be written, reading finds
            // it as it was (each key then gets its empty-value rule) and the next start is a
            // first start again.
            if (!ini_->Commit()) {
                result_.writeFailed = true;
                ini_->Discard();
            }
        }
        LoadUser(kUserRead1);
        LoadPlain("BarCode", kBarCodeRead);
        LoadPlain("Label", kLabelRead);
        LoadPlain("User", kUserRead2);
        result_.slotsRead = qz::IsNumeric(Get("User", "MCCnt"));
        if (result_.slotsRead)
            for (int n = 1; n <= 10; ++n) LoadSlot(n);
        for (const TargetSection& s : Targets()) LoadTarget(s);
        if (!ini_->Commit()) result_.writeFailed = true;
        sink_.setIni(qz::NtIni(result_.appPath));
        return std::move(result_);
    }

private:
    std::string Expand(const char* v, int slot = 0) const
    {
        std::string_view s(v);
        if (!s.empty() && s.front() == kDataSub[0]) return (in_.dataFolder / std::string(s.substr(1))).string();
        if (s == kData) return data_;
        if (s == kAppPath) return appPathValue_;
        if (s == kUser) return in_.userName;
        if (s == kDispX) return FloatText(in_.windowLeft);
        if (s == kDispY) return FloatText(in_.windowTop);
        if (s == kSlotCode) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "%04d", slot);
            return buf;
        }
        if (s == kSlotName) return "機器" + std::to_string(slot);
        if (s == kPort) {
            if (slot == 1 && in_.firstSerialPort) {
                std::string p = in_.firstSerialPort();
                if (!p.empty()) return p;
            }
            return "1";
        }
        return std::string(s);
    }

    template <size_t N>
    void WriteAll(const char* section, const FirstKey (&keys)[N], int slot = 0)
    {
        for (const FirstKey& k : keys) ini_->Write(section, k.key, Expand(k.value, slot));
    }

    void WriteFirstStart()
    {
        WriteAll("User", kUserFirst1);
        WriteAll("BarCode", kBarCodeFirst);
        WriteAll("User", kUserFirst2);
        WriteAll("Label", kLabelFirst);
        for (int n = 1; n <= 10; ++n) WriteAll(("MC" + std::to_string(n)).c_str(), kSlotFirst, n);
        // Off at a new installation: with it on, a machine without the linked patient-record
        // product could never start (its init.dat is required). A site with it switches it on.
        ini_->Write("QZ_Base", "Output", "0");
        for (const char* t : kTargets) {
            ini_->Write(t, "Output", "0");
            if (std::string_view(t) == "YUYAMA") ini_->Write(t, "Format", "0");
        }
    }

    std::string Get(std::string_view section, std::string_view key) { return ini_->Get(section, key); }

    // Reads one key and applies its empty-value rule; returns the value taken.
    std::string Read(const std::string& section, const KeyRule& rule, int slot = 0)
    {
        std::string v = Get(section, rule.key);
        if (v.empty() && rule.empty != Empty::Kept) {
            v = Expand(rule.def, slot);
            if (rule.empty == Empty::WriteBack) ini_->Write(section, rule.key, v);
        }
        sink_.Set(section, rule.key, v);
        return v;
    }

    template <size_t N>
    void LoadPlain(const char* section, const KeyRule (&keys)[N])
    {
        for (const KeyRule& k : keys) Read(section, k);
    }

    template <size_t N>
    void LoadUser(const KeyRule (&keys)[N])
    {
        const std::string user = "User";
        for (const KeyRule& k : keys) {
            std::string_view key = k.key;
            if (key == "AppPath") {
                std::string v = Get(user, key);
                // An empty AppPath would send every later settings and data access out of the data
                // folder; it falls back to the prepared data folder (in memory, the file keeps it).
                if (v.empty()) v = data_;
                sink_.Set(user, key, v);
                SwitchFolder(v);
                continue;
            }
            const bool wasEmpty = Get(user, key).empty();
            std::string v = Read(user, k);
            if (key == "IDEntry") {
                if (wasEmpty) result_.idLabel = IdLabel::PatientId;
                if (v == "1") {
                    result_.idLabel = IdLabel::ReceptionNo;
                    result_.hideRegisterCheck = true;
                }
            } else if (key == "ID_Folder") {
                if (id0WasEmpty_) {
                    ini_->Write(user, "ID0", "0");
                    sink_.Set(user, "ID0", "0");
                    sink_.Set(user, "ID_Folder", "");
                }
            } else if (key == "ID0") {
                id0WasEmpty_ = v.empty();
            }
        }
    }

    void SwitchFolder(const std::string& folder)
    {
        appPathValue_ = folder;
        result_.appPath = folder;
        std::filesystem::path file = std::filesystem::path(folder) / "QZ_Varnet.ini";
        if (file == ini_->file()) return;
        if (!ini_->Commit()) result_.writeFailed = true;
        ini_ = std::make_unique<IniEditor>(file);
        NoteUnreadable();
    }

    void NoteUnreadable()
    {
        if (!ini_->unreadableCopy().empty()) result_.unreadableFiles.emplace_back(ini_->file(), ini_->unreadableCopy());
    }

    void LoadSlot(int n)
    {
        const std::string section = "MC" + std::to_string(n);
        std::string mcd, name;
        for (const KeyRule& k : kSlotRead) {
            std::string_view key = k.key;
            if (key == "DataCnt") {
                if (mcd != "1460") continue;
                // "0" counts as empty for this key.
                if (Get(section, key) == "0") ini_->Write(section, key, "18");
            } else if ((key == "Comment" && mcd != "2580") || (key == "FT01Format" && mcd != "2620")) {
                continue;
            }
            std::string v = Read(section, k, n);
            if (key == "Mcd") mcd = v;
            if (key == "Name") name = v;
        }
        if (!IsConfiguredSlot(mcd, name)) result_.slotDisabled[n] = true;
    }

    void LoadTarget(const TargetSection& s)
    {
        std::string section = s.name;
        std::string sendBtn, caption, output;
        for (const KeyRule& k : s.keys) {
            std::string_view key = k.key;
            if (key == kButtons) {
                if (sendBtn == "1") {
                    result_.sendButtonsShown = true;
                    result_.sendButtonsCaption = caption;
                }
                continue;
            }
            if (key == "!OutputGate") {
                if (output != "1") return;
                continue;
            }
            if (key == "!KaisyaCnt") {
                LoadMedicomMappings();
                continue;
            }
            if (key == "!HITACHI.SinryoCD") {
                Read("HITACHI", M("SinryoCD", "01"));
                continue;
            }
            if (key == "!FilePTFix") {
                std::string v = Get(section, "FilePTFix");
                if (v.empty() && filePT_ == "1") v = "fujitsu";
                sink_.Set(section, "FilePTFix", v);
                continue;
            }
            if (key == "!FileAddYmd") {
                std::string v = Get(section, "FileAddYmd");
                if (v.empty() || (v == "1" && file_.empty())) v = "0";
                sink_.Set(section, "FileAddYmd", v);
                continue;
            }
            KeyRule rule = k;
            if (key == "SendBtnName") rule.def = s.caption;
            std::string v = Read(section, rule);
            if (key == "SendBtn") sendBtn = v;
            else if (key == "SendBtnName") caption = v;
            else if (key == "Output") output = v;
            else if (key == "FilePT") filePT_ = v;
            else if (key == "File") file_ = v;
        }
    }

    void LoadMedicomMappings()
    {
        const std::string section = "MEDICOM";
        std::string count = Get(section, "KaisyaCnt");
        if (!qz::IsNumeric(count)) {
            sink_.Set(section, "KaisyaCnt", "0");
            return;
        }
        sink_.Set(section, "KaisyaCnt", count);
        long n = NumberOf(count).value_or(0);
        for (long i = 1; i <= n && i <= 10; ++i) {
            for (const char* base : {"KaisyaIn", "KaisyaOut", "KaisyaPath"}) {
                std::string key = base + std::to_string(i);
                sink_.Set(section, key, Get(section, key));
            }
        }
    }

    const LoaderInput& in_;
    qz::Settings& sink_;
    std::string data_;
    std::string appPathValue_;
    std::unique_ptr<IniEditor> ini_;
    LoaderResult result_;
    bool id0WasEmpty_ = false;
    std::string filePT_, file_;
};

} // namespace

LoaderResult LoadSettings(const LoaderInput& input, qz::Settings& sink)
{
    return Loader(input, sink).Run();
}

} // namespace qz::mainwindow
