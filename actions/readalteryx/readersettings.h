#pragma once

#include <QString>
#include <QtGlobal>
#include <limits>

// The ReadAlteryx settings, each declared once, in readerSettingTable: its
// stored name, type, default and meaning, and where the command and the panel
// offer it. The action loads and saves them from the table, `vostrel settings
// --list` lists them, the command's flags and the panel's check boxes are made
// from it. A new setting is a member here and a row there (absent, it reads as
// its default and is not stored), and what it changes (columndecoding.cpp).

// The values, at their defaults.
struct ReadAlteryxSettings
{
    QString fileName;
    bool int16ToKey = false;
    bool int32ToKey = false;
    bool int64ToKey = false;
    bool doBlob = false;
    qint32 encoding = 0; // 0: UTF-8, anything else Latin-1
    // Each 8-bit value as UTF-8 when it is UTF-8, else as Windows-1252; encoding is then not used.
    bool detectEncoding = false;
    qint32 threads = 0; // 0: automatic; 1: everything on the run thread; N: N - 1 workers
    bool spatialAsGeoJSON = false; // SpatialObj columns as GeoJSON text, whatever doBlob says
    // Exact values a double cannot hold: as String cells of their decimal text.
    bool int64AsText = false;        // Int64 columns; before int64ToKey
    bool fixedDecimalAsText = false; // FixedDecimal columns: the stored text as it is
    // The record window and the columns delivered (recordwindow.h).
    qint64 recordLimit = -1; // at most this many records; below 0, every record
    qint64 recordOffset = 0; // the records before this one are framed, not decoded
    QString columns;         // the names to deliver, one a line, in their order; empty: every column
};

enum class SettingType
{
    Text,
    Boolean,
    Integer,
    Count, // 64-bit
};

struct ReaderSetting
{
    const char* name; // the stored attribute, NAME of the command's NAME=VALUE
    SettingType type;
    const char* defaultText; // the default as the listing shows it ("" for none)
    const char* meaning;
    // The value: the member of its type.
    QString ReadAlteryxSettings::*text;
    bool ReadAlteryxSettings::*flag;
    qint32 ReadAlteryxSettings::*number;
    qint32 least;       // Integer, Count: a stored value below it reads as the default
    bool storedAsFlag;  // Integer: any value but 0 is stored as 1
    int listed;         // the setting's line in the listing
    // The command's flag that sets a Boolean alone, and its help; null when the
    // command offers the setting in a form of its own, or not at all.
    const char* option;
    const char* optionHelp;
    // The panel's check box of a Boolean: its object name, label and grid cell; null for none.
    const char* checkBox;
    const char* label;
    int row;
    int column;
    // Count: the value.
    qint64 ReadAlteryxSettings::*count = nullptr;
    // Text: stored even when empty.
    bool alwaysStored = true;
};

constexpr ReaderSetting textSetting(const char* name, const char* meaning, QString ReadAlteryxSettings::*member, int listed)
{
    return {name, SettingType::Text, "", meaning, member, nullptr, nullptr, 0, false, listed, nullptr, nullptr,
            nullptr, nullptr, 0, 0};
}

constexpr ReaderSetting optionalTextSetting(const char* name, const char* meaning, QString ReadAlteryxSettings::*member,
                                           int listed)
{
    ReaderSetting setting = textSetting(name, meaning, member, listed);
    setting.alwaysStored = false;
    return setting;
}

constexpr ReaderSetting countSetting(const char* name, const char* defaultText, const char* meaning,
                                     qint64 ReadAlteryxSettings::*member, int listed, qint32 least)
{
    ReaderSetting setting{name, SettingType::Count, defaultText, meaning, nullptr, nullptr, nullptr, 0, false, listed,
                          nullptr, nullptr, nullptr, nullptr, 0, 0};
    setting.count = member;
    setting.least = least;
    return setting;
}

constexpr ReaderSetting flagSetting(const char* name, const char* meaning, bool ReadAlteryxSettings::*member, int listed,
                                    const char* option = nullptr, const char* optionHelp = nullptr,
                                    const char* checkBox = nullptr, const char* label = nullptr, int row = 0,
                                    int column = 0)
{
    return {name, SettingType::Boolean, "0", meaning, nullptr, member, nullptr, 0, false, listed, option, optionHelp,
            checkBox, label, row, column};
}

constexpr ReaderSetting numberSetting(const char* name, const char* meaning, qint32 ReadAlteryxSettings::*member, int listed,
                                      qint32 least, bool storedAsFlag)
{
    return {name, SettingType::Integer, "0", meaning, nullptr, nullptr, member, least, storedAsFlag, listed, nullptr,
            nullptr, nullptr, nullptr, 0, 0};
}

// In the order the action stores them and the command's help shows its flags.
inline constexpr ReaderSetting readerSettingTable[] = {
    textSetting("fileName", "the .yxdb file", &ReadAlteryxSettings::fileName, 0),
    flagSetting("int16ToKey", "Int16 fields become Key columns", &ReadAlteryxSettings::int16ToKey, 1, "--int16-to-key",
                "Int16 fields become Key columns", "cb16ToKey", "Extract 'Int16' types as 'Key'", 1, 0),
    flagSetting("int32ToKey", "Int32 fields become Key columns", &ReadAlteryxSettings::int32ToKey, 2, "--int32-to-key",
                "Int32 fields become Key columns", "cb32ToKey", "Extract 'Int32' types as 'Key'", 1, 1),
    flagSetting("int64ToKey", "Int64 fields become Key columns", &ReadAlteryxSettings::int64ToKey, 3, "--int64-to-key",
                "Int64 fields become Key columns", "cb64ToKey", "Extract 'Int64' types as 'Key'", 2, 0),
    flagSetting("doBlob", "Blob and SpatialObj fields as hexadecimal text", &ReadAlteryxSettings::doBlob, 4, "--blobs",
                "Blob and SpatialObj fields as hexadecimal text, each byte's low digit first (default: missing)",
                "cbProcessBlob", "Process Blob types", 2, 1),
    // The panel's encoding box and the command's --encoding offer these two together.
    numberSetting("encoding", "8-bit text: 0 UTF-8, any other value Latin-1", &ReadAlteryxSettings::encoding, 5,
                  std::numeric_limits<qint32>::min(), true),
    flagSetting("detectEncoding", "8-bit text: each value UTF-8 when it is, else Windows-1252",
                &ReadAlteryxSettings::detectEncoding, 6),
    // The command shares its --threads with the table writer.
    numberSetting("threads", "threads reading ahead, counting the run's own: 0 as many as the cores allow, 1 none",
                  &ReadAlteryxSettings::threads, 8, 0, false),
    // Under the blob box: both say how byte-string fields come out.
    flagSetting("spatialAsGeoJSON", "SpatialObj fields as GeoJSON geometry text, whatever doBlob says",
                &ReadAlteryxSettings::spatialAsGeoJSON, 7, "--geojson",
                "SpatialObj fields as GeoJSON geometry text, whatever --blobs says (--format geojson sets it)",
                "cbSpatialAsGeoJSON", "Spatial objects as GeoJSON", 3, 1),
    // The command reads both as text unless --int64-as-double says otherwise.
    flagSetting("int64AsText", "Int64 fields as String columns of their exact decimal text, whatever int64ToKey says",
                &ReadAlteryxSettings::int64AsText, 12, nullptr, nullptr, "cbInt64AsText", "Extract 'Int64' types as exact text",
                3, 0),
    flagSetting("fixedDecimalAsText", "FixedDecimal fields as String columns of their stored decimal text",
                &ReadAlteryxSettings::fixedDecimalAsText, 13, nullptr, nullptr, "cbFixedDecimalAsText",
                "Extract 'FixedDecimal' types as exact text", 8, 0),
    // The command offers these three as --limit, --offset and --columns; the panel in a row of their own.
    countSetting("recordLimit", "-1", "at most this many records (below 0: every record)", &ReadAlteryxSettings::recordLimit,
                 9, 0),
    countSetting("recordOffset", "0", "the records before this one (from 0) are skipped", &ReadAlteryxSettings::recordOffset,
                 10, 0),
    optionalTextSetting("columns", "the columns to deliver, one name a line, in their order (empty: every column)",
                        &ReadAlteryxSettings::columns, 11),
};
