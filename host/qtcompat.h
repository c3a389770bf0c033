#pragma once

// The one place where building with Qt 5 and with Qt 6 differs in C++; everything
// else is written once against the API that both share.

#include <QtGlobal>
#include <QtPlugin>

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
namespace vostrel_qtcompat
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
} // namespace vostrel_qtcompat

#define VOSTREL_EXPORT_PLUGIN_METADATA(map)                                                        \
    QT_PLUGIN_METADATA_SECTION                                                                     \
    static constexpr vostrel_qtcompat::Qt5PluginMetaData<map> vostrelQt5PluginMetaData{};          \
    extern "C" Q_DECL_EXPORT const char* qt_plugin_query_metadata()                                \
    {                                                                                              \
        return reinterpret_cast<const char*>(&vostrelQt5PluginMetaData);                           \
    }
#endif
