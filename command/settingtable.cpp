/*
 * Holds one table of the settings per action type and answers from it both the check of a
 * NAME=VALUE pair and the help text. The reader's entries are converted from its own table, the
 * other actions' are written out here. Both checks and listings go through settingsOf, so a
 * setting added to the table is accepted and listed without further code. The type words stored in
 * the table select the check that a value gets.
 */
#include "settingtable.h"

#include "actions/readalteryx/readersettings.h"

#include <algorithm>
#include <cstring>

namespace
{
// The reader's settings from its table, in their listing's order.
QVector<SettingTable::Setting> readerSettingsListed()
{
    // Pointers are sorted instead of the entries, so the reader's table keeps its own order.
    QVector<const ReaderSetting*> rows;
    for (const ReaderSetting& setting : readerSettingTable)
        rows.append(&setting);
    std::sort(rows.begin(), rows.end(), [](const ReaderSetting* a, const ReaderSetting* b) { return a->listed < b->listed; });
    QVector<SettingTable::Setting> settings;
    for (const ReaderSetting* row : qAsConst(rows))
    {
        // These words must match the ones that problem() compares with; a word it does not know
        // would let any value through.
        const char* type = row->type == SettingType::Text      ? "text"
                           : row->type == SettingType::Boolean ? "boolean"
                           : row->type == SettingType::Count   ? "count"
                                                               : "integer";
        settings.append({row->name, type, row->defaultText, row->meaning});
    }
    return settings;
}

// One action type with its settings; type is compared exactly, case included.
struct ActionSettings
{
    const char* type;
    QVector<SettingTable::Setting> settings;
};

const QVector<ActionSettings>& table()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const QVector<ActionSettings> actions{
        {"ReadAlteryx", readerSettingsListed()},
        {"SignatureCrypto",
         {{"col", "text", "", "the input column holding the PEM text"},
          {"job", "integer", "0", "0 X509 certificates, any other value PKCS7 signatures"},
          {"nCertif", "integer", "1", "PKCS7: how many certificate columns"},
          {"addBE", "boolean", "1", "wrap the cell text in BEGIN/END lines"},
          {"extractExtension", "boolean", "1", "X509: add the seven extension columns"},
          {"prefix", "text", "", "text put before every added column's name"},
          {"auditColumns", "boolean", "0", "X509: add fingerprints, key and signature algorithms, self-signed"},
          {"inventoryColumns", "boolean", "0", "X509: add verification, days to expiry, validation level, CT and SAN columns"},
          {"trustFile", "text", "", "inventory: PEM bundle of trusted certificates (empty: the system's)"},
          {"intermediatesFile", "text", "", "inventory: PEM bundle of further untrusted intermediates"},
          {"asOf", "text", "", "inventory: YYYY-MM-DD[Thh:mm:ssZ] (empty: the moment the run starts)"},
          {"oneRowPerCertificate", "boolean", "0", "X509: one row per certificate of a cell, with its place in the chain"}}},
        {"WriteAlteryx",
         {{"fileName", "text", "", "the .yxdb file to write"},
          {"fields", "text", "", "column types other than the defaults: NAME=TYPE[:SIZE[:SCALE]],..."},
          {"onBadValue", "text", "fail", "a value that does not fit its column: fail the run, or missing"},
          {"threads", "integer", "0", "threads compressing blocks: 0 the cores but one (at most 4), 1 none"}}},
    };
    return actions;
}

// Takes the listed words in any case and any whole number that fits 64 bits, with blanks around it
// ignored: " Yes " and "2" pass, "y" and "1.0" do not.
bool isBoolean(const QString& value)
{
    const QString text = value.trimmed().toLower();
    static const QStringList words{"0", "1", "true", "false", "yes", "no", "on", "off"};
    bool number = false;
    text.toLongLong(&number, 10);
    return number || words.contains(text);
}

// The value must fit 32 bits: 2147483647 passes, 2147483648 does not. Base 10 is given, so "0x10"
// is refused.
bool isInteger(const QString& value)
{
    bool ok = false;
    value.trimmed().toInt(&ok, 10);
    return ok;
}

// As isInteger, but with the range of 64 bits, so 3000000000 passes here.
bool isCount(const QString& value)
{
    bool ok = false;
    value.trimmed().toLongLong(&ok, 10);
    return ok;
}

// The first character that an XML 1.0 document cannot hold, or -1.
int unwritableCharacter(const QString& value)
{
    for (int i = 0; i < value.size(); ++i)
    {
        const QChar c = value.at(i);
        // A character beyond U+FFFF is two units, each of which alone would fail the test below. A
        // proper pair is therefore skipped whole: U+1F600 is D83D DE00 and passes, while D83D
        // without its partner is returned as unwritable.
        if (c.isHighSurrogate() && i + 1 < value.size() && value.at(i + 1).isLowSurrogate())
        {
            ++i;
            continue;
        }
        const ushort u = c.unicode();
        const bool allowed = u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) || (u >= 0xE000 && u <= 0xFFFD);
        if (!allowed)
            return u;
    }
    return -1;
}
} // namespace

QVector<SettingTable::Setting> SettingTable::settingsOf(const QString& actionType)
{
    for (const ActionSettings& action : table())
        if (actionType == QLatin1String(action.type))
            return action.settings;
    return {};
}

QString SettingTable::problem(const QString& actionType, const QString& name, const QString& value)
{
    const QVector<Setting> settings = settingsOf(actionType);
    // For a type the table does not know there is nothing to check against, so no problem is
    // reported; a caller must detect an unknown type by itself.
    if (settings.isEmpty())
        return QString();
    const int bad = unwritableCharacter(value);
    // Zero counts as a find, since U+0000 is itself unwritable; only -1 means none. The number is
    // shown with at least four hexadecimal digits, as in U+001B.
    if (bad >= 0)
        return QStringLiteral("the value of %1 holds the character U+%2, which XML 1.0 cannot hold")
            .arg(name, QStringLiteral("%1").arg(bad, 4, 16, QLatin1Char('0')).toUpper());
    for (const Setting& setting : settings)
    {
        if (name != QLatin1String(setting.name))
            continue;
        const QLatin1String type(setting.type);
        // Name and value are given to one arg call, which replaces both places at once. With two
        // chained calls, a name containing "%2" would be filled in by the second.
        if (type == QLatin1String("boolean") && !isBoolean(value))
            return QStringLiteral("%1 is a boolean (0 or 1), not '%2'").arg(name, value);
        if (type == QLatin1String("integer") && !isInteger(value))
            return QStringLiteral("%1 is an integer, not '%2'").arg(name, value);
        // As many as the command's --threads takes.
        if (name == QLatin1String("threads") && (value.toLongLong() < 0 || value.toLongLong() > 64))
            return QStringLiteral("threads is 0 to 64, not '%1'").arg(value);
        if (type == QLatin1String("count") && !isCount(value))
            return QStringLiteral("%1 is a whole number, not '%2'").arg(name, value);
        return QString();
    }
    // Reached only when no name matched; names are compared exactly, so "Threads" is not
    // "threads".
    return QStringLiteral("%1 has no setting '%2'").arg(actionType, name);
}

QString SettingTable::listing(const QString& actionType)
{
    const QVector<Setting> settings = settingsOf(actionType);
    // The names' column as wide as the longest, so that every type starts in one column.
    int width = 0;
    for (const Setting& setting : settings)
        width = qMax(width, int(std::strlen(setting.name)));
    QString text;
    // A negative field width pads on the right. Seven is the length of "boolean" and "integer",
    // the longest type words, so the defaults line up as well. An empty default is shown as the
    // word "empty", as nothing would be visible otherwise.
    for (const Setting& setting : settings)
        text += QStringLiteral("  %1 %2 (default %3): %4\n")
                    .arg(QLatin1String(setting.name), -width)
                    .arg(QLatin1String(setting.type), -7)
                    .arg(*setting.defaultValue ? QLatin1String(setting.defaultValue) : QLatin1String("empty"))
                    .arg(QLatin1String(setting.meaning));
    return text;
}

QString SettingTable::allListings()
{
    QString text;
    for (const ActionSettings& action : table())
        text += QStringLiteral("%1 settings:\n").arg(QLatin1String(action.type)) + listing(QLatin1String(action.type));
    return text;
}
