// The library's exported entry points, as Qt's plug-in loader looks for them.
#include "host/qtcompat.h"
#include "quillmerpluginvostrel.h"

#include <QPointer>
#include <QtPlugin>

#ifndef VOSTREL_BUILD_KEY
#error "VOSTREL_BUILD_KEY must name the Qt build this plug-in is made for"
#endif

// What Qt's loader reads before it loads the library: a CBOR map of the interface
// and the class; qtcompat.h frames it for this Qt.
static constexpr unsigned char vostrelPluginMetaData[] = {
    0xbf,
    // 2 ("IID") => "QuillmerPluginInterface/1.0"
    0x02, 0x78, 27,
    'Q', 'u', 'i', 'l', 'l', 'm', 'e', 'r', 'P', 'l', 'u', 'g', 'i', 'n',
    'I', 'n', 't', 'e', 'r', 'f', 'a', 'c', 'e', '/', '1', '.', '0',
    // 3 ("className") => "QuillmerPluginVostrel"
    0x03, 0x75,
    'Q', 'u', 'i', 'l', 'l', 'm', 'e', 'r', 'P', 'l', 'u', 'g', 'i', 'n',
    'V', 'o', 's', 't', 'r', 'e', 'l',
    0xff,
};
VOSTREL_EXPORT_PLUGIN_METADATA(vostrelPluginMetaData)

extern "C" Q_DECL_EXPORT const char* qt_plugin_query_verification_data()
{
    static const char text[] = "pattern=QT_PLUGIN_VERIFICATION_DATA\n"
                               "version=" QT_VERSION_STR "\n"
                               "debug=" VOSTREL_DEBUG_FLAG "\n"
                               "buildkey=" VOSTREL_BUILD_KEY;
    return text;
}

// One plug-in object; the guard forgets it when the host destroys it.
extern "C" Q_DECL_EXPORT QObject* qt_plugin_instance()
{
    static QPointer<QObject> instance;
    if (instance.isNull())
        instance = new QuillmerPluginVostrel;
    return instance.data();
}
