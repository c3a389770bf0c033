#pragma once

// The one place where building with Qt 5 and with Qt 6 differs in C++; everything
// else is written once against the API that both share.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <QtPlugin>
#if QT_VERSION_MAJOR >= 6
#include <QStringDecoder>
#else
#include <QTextCodec>
#endif

// VOSTREL_EXPORT_PLUGIN_METADATA(map) exports a plug-in's metadata, the CBOR map
// `map` (a constexpr unsigned char array of namespace scope), in the form that this
// Qt's plug-in loader reads both from the file and from the loaded library.
#if QT_VERSION_MAJOR >= 6
#if QT_VERSION < QT_VERSION_CHECK(6, 3, 0)
#error "Qt 6 before 6.3 reads another metadata form"
#endif
// Qt 6: an ELF note "qt-project!" whose header carries format version 1, the Qt
// version and the x86-64 level the code needs; the template lays it out.
#define VOSTREL_EXPORT_PLUGIN_METADATA(map)                                                        \
    extern "C" Q_DECL_EXPORT QPluginMetaData qt_plugin_query_metadata_v2()                         \
    {                                                                                              \
        static constexpr QT_PLUGIN_METADATAV2_SECTION QPluginMetaDataV2<map> metaData{};           \
        return metaData;                                                                           \
    }
#else
// Qt 5: the map in the section .qtmetadata after the magic text and a header of
// format version 0, the Qt version and the architecture flags.
namespace qtcompat
{
template <const auto& Map> struct Qt5PluginMetaData
{
    char magic[12] = {'Q', 'T', 'M', 'E', 'T', 'A', 'D', 'A', 'T', 'A', ' ', '!'};
    unsigned char header[4] = {0, QT_VERSION_MAJOR, QT_VERSION_MINOR, qPluginArchRequirements()};
    unsigned char payload[sizeof(Map)] = {};
    constexpr Qt5PluginMetaData()
    {
        for (size_t i = 0; i < sizeof(Map); ++i)
            payload[i] = Map[i];
    }
};
} // namespace qtcompat

#define VOSTREL_EXPORT_PLUGIN_METADATA(map)                                                        \
    QT_PLUGIN_METADATA_SECTION                                                                     \
    static constexpr qtcompat::Qt5PluginMetaData<map> vostrelQt5PluginMetaData{};                  \
    extern "C" Q_DECL_EXPORT const char* qt_plugin_query_metadata()                                \
    {                                                                                              \
        return reinterpret_cast<const char*>(&vostrelQt5PluginMetaData);                           \
    }
#endif

// Qt's own decoders, for comparing ours with them: Qt 5's codecs, Qt 6's
// converters (Windows-1252 through ICU), which give the same text.
namespace qtcompat
{
// The bytes as Qt's UTF-8 decoder reads them, a byte order mark as text; *valid
// turns false when it finds an invalid sequence or one cut off at the end.
inline QString utf8Text(const QByteArray& bytes, bool* valid)
{
#if QT_VERSION_MAJOR >= 6
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    const QString text = decoder.decode(bytes);
    *valid = !decoder.hasError();
#else
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    static QTextCodec* const codec = QTextCodec::codecForName("UTF-8");
    const QString text = codec->toUnicode(bytes.constData(), bytes.size(), &state);
    *valid = state.invalidChars == 0 && state.remainingChars == 0;
#endif
    return text;
}

// The bytes as Qt's Windows-1252 codec reads them.
inline QString windows1252Text(const QByteArray& bytes)
{
#if QT_VERSION_MAJOR >= 6
    QStringDecoder decoder("windows-1252", QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        qFatal("this Qt has no Windows-1252 decoder (it is built without ICU)");
    return decoder.decode(bytes);
#else
    static QTextCodec* const codec = QTextCodec::codecForName("windows-1252");
    return codec->toUnicode(bytes);
#endif
}
} // namespace qtcompat
