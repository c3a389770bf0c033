// The plug-in as the host's loader sees it.
#include "host/actionitem.h"
#include "host/quillmerplugininterface.h"
#include "tests/support/testhost.h"

#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QLibrary>
#include <QPixmap>
#include <QPluginLoader>
#include <QProcess>
#include <QResource>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

TEST(PluginObject, LoaderFindsTheObjectAndItsInterface)
{
    // The path is set at build time. instance() loads the library and makes its root object, and
    // gives null when either fails; errorString() then tells why.
    QPluginLoader loader(QStringLiteral(VOSTREL_PLUGIN_PATH));
    QObject* object = loader.instance();
    ASSERT_NE(object, nullptr) << loader.errorString().toStdString();
    EXPECT_STREQ(object->metaObject()->className(), "QuillmerPluginVostrel");
    // Compares addresses, so it proves two things: the class derives directly from QObject, and
    // the plug-in shares the test's copy of Qt, not one of its own.
    EXPECT_EQ(object->metaObject()->superClass(), &QObject::staticMetaObject);
    EXPECT_EQ(loader.metaData().value(QStringLiteral("IID")).toString(), QStringLiteral("QuillmerPluginInterface/1.0"));

    // The interface must be found under its full id, which qobject_cast uses, and under its plain
    // class name.
    void* byFullId = object->qt_metacast("QuillmerPluginInterface/1.0");
    void* byName = object->qt_metacast("QuillmerPluginInterface");
    ASSERT_NE(byFullId, nullptr);
    EXPECT_EQ(byFullId, byName);
    // Compared with the cast's result and not with object: the interface is another base of the
    // class, and its address need not be the object's.
    EXPECT_EQ(byFullId, static_cast<void*>(qobject_cast<QuillmerPluginInterface*>(object)));
    EXPECT_EQ(object->qt_metacast("QObject"), static_cast<void*>(object));
    EXPECT_EQ(object->qt_metacast("QuillmerPluginVostrel"), static_cast<void*>(object));
    // A null name and an unknown one must both be answered with null, not with the object.
    EXPECT_EQ(object->qt_metacast(nullptr), nullptr);
    EXPECT_EQ(object->qt_metacast("Other"), nullptr);
}

TEST(PluginObject, ExportsOneInstanceAndTheVerificationText)
{
    // Looks the functions up by their exported names, without QPluginLoader in between.
    QLibrary library(QStringLiteral(VOSTREL_PLUGIN_PATH));
    // resolve() gives an untyped pointer, so these types have to match the exported functions
    // exactly; the compiler cannot check that.
    typedef QObject* (*Instance)();
    typedef const char* (*Verification)();
    auto instance = reinterpret_cast<Instance>(library.resolve("qt_plugin_instance"));
    auto verification = reinterpret_cast<Verification>(library.resolve("qt_plugin_query_verification_data"));
    ASSERT_NE(instance, nullptr);
    ASSERT_NE(verification, nullptr);
    // Two calls must give the same object, not a new one each time.
    EXPECT_EQ(instance(), instance());

    const QStringList lines = QString::fromLatin1(verification()).split(QLatin1Char('\n'));
    // A line feed at the end would make split() give a fifth, empty element, so the count checks
    // the ending as well.
    ASSERT_EQ(lines.size(), 4) << "four lines, no final line feed";
    EXPECT_EQ(lines.at(0), QStringLiteral("pattern=QT_PLUGIN_VERIFICATION_DATA"));
    EXPECT_EQ(lines.at(1), QStringLiteral("version=" QT_VERSION_STR));
    EXPECT_EQ(lines.at(2), QStringLiteral("debug=" VOSTREL_DEBUG_FLAG));
    EXPECT_EQ(lines.at(3), QStringLiteral("buildkey=" VOSTREL_BUILD_KEY));
    // The check above would also pass if the build had defined an empty key; this one would not.
    EXPECT_GT(lines.at(3).size(), int(strlen("buildkey=")));
    // Compares the whole text with what the host itself expects, so the two sides cannot drift
    // apart.
    EXPECT_EQ(QByteArray(verification()), PluginRegistry::expectedVerificationData());
    // The Qt the plug-in was built with is the Qt it runs with.
    EXPECT_EQ(QString::fromLatin1(qVersion()).section(QLatin1Char('.'), 0, 0).toInt(), QT_VERSION_MAJOR);
}

// Qt's loader reads the metadata from the file before it loads a library, and
// through the library's query function once it is loaded; both must give it.
TEST(PluginObject, LoaderReadsTheMetadataFromTheFileAndFromTheLoadedLibrary)
{
    // A copy is a library that no one has loaded yet.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString copy = folder.filePath(QStringLiteral("libQuillmerPluginVostrelCopy.so"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VOSTREL_PLUGIN_PATH), copy));

    // Loaded on purpose before the loop, so that the second path there is one already in memory
    // while the copy is not.
    QLibrary loaded(QStringLiteral(VOSTREL_PLUGIN_PATH));
    ASSERT_TRUE(loaded.load()) << loaded.errorString().toStdString();

    for (const QString& path : {copy, QStringLiteral(VOSTREL_PLUGIN_PATH)})
    {
        SCOPED_TRACE(path.toStdString());
        // Being const, the loader can read metadata but cannot call load() or instance(), so the
        // copy stays unloaded during its check.
        const QPluginLoader loader(path);
        const QJsonObject metaData = loader.metaData();
        ASSERT_FALSE(metaData.isEmpty()) << loader.errorString().toStdString();
        EXPECT_EQ(metaData.value(QStringLiteral("IID")).toString(), QStringLiteral("QuillmerPluginInterface/1.0"));
        EXPECT_EQ(metaData.value(QStringLiteral("className")).toString(), QStringLiteral("QuillmerPluginVostrel"));
        // The patch number is left at 0: the metadata carries major and minor alone, packed as
        // major * 65536 + minor * 256. Version 1.2 would give 66048.
        EXPECT_EQ(metaData.value(QStringLiteral("version")).toInt(),
                  QT_VERSION_CHECK(QT_VERSION_MAJOR, QT_VERSION_MINOR, 0));
        // The flag is a text, so it is compared with "true" to get a bool; the pointer alone would
        // count as true for any text.
        EXPECT_EQ(metaData.value(QStringLiteral("debug")).toBool(), QByteArray(VOSTREL_DEBUG_FLAG) == "true");
    }
}

TEST(PluginObject, SlotsAndFactory)
{
    QuillmerPluginInterface* plugin = testPlugin().plugin();
    ASSERT_NE(plugin, nullptr);
    // An exact comparison of doubles. A value that had passed through a float would already
    // differ.
    EXPECT_EQ(plugin->interfaceVersion(), 4.2);
    EXPECT_EQ(plugin->extraMenu(), 0);
    EXPECT_EQ(plugin->extraToolBar(), 0);
    EXPECT_EQ(plugin->releaseNode(XMLNode::parseString(QStringLiteral("<a/>"))), 0);

    // A null type marks an index for which there is no action.
    struct Case
    {
        int index;
        const char* type;
    };
    // Covers the three actions, the first index past them and a negative one. The order is part of
    // the contract, since the index is how the host asks for an action.
    for (const Case& c : {Case{0, "ReadAlteryx"}, Case{1, "SignatureCrypto"}, Case{2, "WriteAlteryx"}, Case{3, nullptr},
                          Case{-1, nullptr}})
    {
        SCOPED_TRACE(c.index);
        std::unique_ptr<ActionItem> action(plugin->createActionItem(c.index, 0));
        if (!c.type)
        {
            EXPECT_EQ(action, nullptr);
            continue;
        }
        ASSERT_NE(action, nullptr);
        EXPECT_STREQ(action->getTypeName(), c.type);
        // An action fresh from the plug-in has no parameters yet; they come with createFromXML, as
        // makeAction uses it.
        EXPECT_EQ(action->globalParameters, nullptr);
    }
}

TEST(PluginObject, IconsAreStoredUncompressedAndRender)
{
    // Called for its effect: the icons are resources inside the plug-in and can be found only once
    // the library is loaded.
    testPlugin();
    for (const char* path : {":/Vostrel/alteryxRead.svg", ":/Vostrel/crypto.svg", ":/Vostrel/alteryxWrite.svg"})
    {
        SCOPED_TRACE(path);
        const QResource resource(QString::fromLatin1(path));
        ASSERT_TRUE(resource.isValid());
        // data() gives the bytes as they are stored, so the text searches below work only on an
        // uncompressed resource.
        EXPECT_EQ(resource.compressionAlgorithm(), QResource::NoCompression);
        const QByteArray svg(reinterpret_cast<const char*>(resource.data()), int(resource.size()));
        EXPECT_TRUE(svg.contains("width=\"128\"") && svg.contains("height=\"128\""));
        EXPECT_FALSE(svg.contains("stroke"));
    }
    for (const char* type : {"ReadAlteryx", "SignatureCrypto", "WriteAlteryx"})
    {
        std::unique_ptr<ActionItem> action(testPlugin().createAction(QString::fromLatin1(type)));
        QPixmap* icon = action->getIcon(64);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->size(), QSize(64, 64));
        const QImage image = icon->toImage();
        // Compares the middle with a corner. An icon that failed to render would have the same
        // pixel in both.
        EXPECT_NE(image.pixel(32, 32), image.pixel(0, 0)) << "something was drawn";
        // Asked for another size, the action still returns the first pixmap. It is shared, so the
        // test must not delete it.
        EXPECT_EQ(action->getIcon(32), icon) << "one pixmap for the action kind";
    }
}

// A plug-in loads only into a host of its own Qt: the other build's plug-in is
// refused before its object is made, with its verification text in the message.
TEST(PluginObject, HostRefusesThePlugInOfTheOtherQt)
{
    const QString other = QStringLiteral(VOSTREL_OTHER_QT_PLUGIN);
    if (other.isEmpty())
        GTEST_SKIP() << "no plug-in built with the other Qt was named (configure with -DVOSTREL_OTHER_QT_PLUGIN=PATH)";
    ASSERT_TRUE(QFile::exists(other)) << other.toStdString();

    QProcess process;
    // Runs in a process of its own, so that the other Qt's library never comes near this one.
    process.start(QStringLiteral(VOSTREL_VOSTREL_PATH), {QStringLiteral("--plugin"), other, QStringLiteral("actions")});
    ASSERT_TRUE(process.waitForFinished(30000));
    // The refusal has to be an orderly exit with its own code; a crash would fail here.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 3);
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
    const QString error = QString::fromUtf8(process.readAllStandardError());
    EXPECT_TRUE(error.contains(QLatin1String("was built for another Qt build"))) << error.toStdString();
    // Takes what follows the version label, up to the end of that line: from
    // "\nversion=1.2.3\ndebug=" it cuts 1.2.3, and then the major number 1.
    const QString version = error.section(QLatin1String("\nversion="), 1).section(QLatin1Char('\n'), 0, 0);
    // Needed before the next check: an empty text converts to 0, which differs from any real major
    // version and would pass there.
    EXPECT_FALSE(version.isEmpty()) << error.toStdString();
    EXPECT_NE(version.section(QLatin1Char('.'), 0, 0).toInt(), QT_VERSION_MAJOR) << error.toStdString();
}
