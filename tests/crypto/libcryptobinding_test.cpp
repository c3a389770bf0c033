// Binding libcrypto from the place VOSTREL_LIBCRYPTO names. The binding is
// made once per process, so each case runs in a process of its own: CTest
// starts this program once per case, with the variable set for it.
#include "mainui.h"
#include "rowsource.h"
#include "testhost.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <thread>

namespace
{
QString configuredLibrary()
{
    return qEnvironmentVariable("VOSTREL_LIBCRYPTO");
}

#define REQUIRE_CONFIGURED_LIBRARY()                                                                  \
    if (configuredLibrary().isEmpty())                                                                \
    GTEST_SKIP() << "run through CTest, which sets VOSTREL_LIBCRYPTO for this case"

QString expectedMessage(const QString& path)
{
    return QStringLiteral("\nERROR: Cannot load/find %1's:\nI am searching for '%2'.\n"
                          "Please install (or update) Additional Components to access LibCrypto first.\n")
        .arg(QFileInfo(path).fileName(), path);
}

// A row with a real CA certificate, or with garbage where none is installed.
QString somePem()
{
    QFile file(QStringLiteral("/usr/share/ca-certificates/mozilla/ISRG_Root_X1.crt"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QStringLiteral("garbage");
}

struct Attempt
{
    RunResult result;
    qint32 runStatus = 0;
    QString status;
};

Attempt runOnce()
{
    GlobalParameters parameters;
    std::unique_ptr<ActionItem> action = makeAction("SignatureCrypto", {{"col", "PEM"}, {"addBE", "0"}}, &parameters);
    RowSource source({"PEM"}, {{somePem()}});
    const RunOutcome outcome = runChain(&parameters, {action.get()}, &source);
    Attempt attempt;
    attempt.result = outcome.result;
    attempt.runStatus = parameters.runStatus;
    if (!outcome.table.rows.isEmpty())
        attempt.status = outcome.table.rows.at(0).at(1).text;
    return attempt;
}

void expectRefused(const Attempt& attempt, const QString& path)
{
    EXPECT_TRUE(attempt.result.failed);
    EXPECT_EQ(attempt.runStatus, 5);
    EXPECT_EQ(attempt.result.rows, 0);
    EXPECT_EQ(attempt.result.log, QStringList{expectedMessage(path)});
}

bool isLoaded(const QString& path)
{
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}
} // namespace

// VOSTREL_LIBCRYPTO: a path where no file is, at first.
TEST(LibCryptoBinding, MissingLibraryIsNamedThenFoundOnceInstalled)
{
    REQUIRE_CONFIGURED_LIBRARY();
    const QString path = configuredLibrary();
    QFile::remove(path);
    for (int attempt = 0; attempt < 2; ++attempt)
        expectRefused(runOnce(), path);

    // A library put in place while the process runs is bound by the next run.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VOSTREL_SYSTEM_LIBCRYPTO), path));
    const Attempt bound = runOnce();
    QFile::remove(path);
    EXPECT_FALSE(bound.result.failed) << bound.result.log.join("\n").toStdString();
    EXPECT_EQ(bound.runStatus, 0);
    EXPECT_EQ(bound.result.rows, 1);
    EXPECT_FALSE(bound.status.isEmpty());
}

// VOSTREL_LIBCRYPTO: a library without libcrypto's entry points, or with all but one.
TEST(LibCryptoBinding, LibraryWithoutTheEntryPointsIsRefusedAndReleased)
{
    REQUIRE_CONFIGURED_LIBRARY();
    const QString path = configuredLibrary();
    ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        expectRefused(runOnce(), path);
        EXPECT_FALSE(isLoaded(path));
    }
}

// VOSTREL_LIBCRYPTO: the system's libcrypto 3.
TEST(LibCryptoBinding, RealLibraryBinds)
{
    REQUIRE_CONFIGURED_LIBRARY();
    for (int round = 0; round < 2; ++round)
    {
        const Attempt attempt = runOnce();
        EXPECT_FALSE(attempt.result.failed) << attempt.result.log.join("\n").toStdString();
        EXPECT_TRUE(attempt.result.log.isEmpty());
        EXPECT_EQ(attempt.status, QFile::exists("/usr/share/ca-certificates/mozilla/ISRG_Root_X1.crt") ? "Ok" : "Error");
    }
    EXPECT_TRUE(isLoaded(configuredLibrary()));
}

// VOSTREL_LIBCRYPTO: a stand-in that exports every entry point and counts
// the calls of OPENSSL_init_crypto.
TEST(LibCryptoBinding, ChecksAtOnceBindOnce)
{
    REQUIRE_CONFIGURED_LIBRARY();
    GlobalParameters parameters;
    std::unique_ptr<ActionItem> first = makeAction("SignatureCrypto", {}, &parameters);
    std::unique_ptr<ActionItem> second = makeAction("SignatureCrypto", {}, &parameters);
    std::atomic<int> waiting{2};
    bool refused[2] = {true, true};
    auto check = [&](ActionItem* action, bool* result) {
        --waiting;
        while (waiting.load() > 0)
            std::this_thread::yield();
        *result = action->checkBeforeRun();
    };
    std::thread one(check, first.get(), &refused[0]);
    std::thread two(check, second.get(), &refused[1]);
    one.join();
    two.join();
    EXPECT_FALSE(refused[0]);
    EXPECT_FALSE(refused[1]);
    EXPECT_FALSE(first->checkBeforeRun());

    void* stub = dlopen(QFile::encodeName(configuredLibrary()).constData(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(stub, nullptr);
    auto initCount = reinterpret_cast<int (*)()>(dlsym(stub, "stubInitCount"));
    ASSERT_NE(initCount, nullptr);
    EXPECT_EQ(initCount(), 1);
    dlclose(stub);
    EXPECT_TRUE(MainUI::takeLog().isEmpty());
}

// Without VOSTREL_LIBCRYPTO: the library in the application's directory comes
// before the system's. VOSTREL_TEST_STUB names the stand-in put there.
TEST(LibCryptoBinding, ApplicationDirectoryFirst)
{
    const QString stub = qEnvironmentVariable("VOSTREL_TEST_STUB");
    if (stub.isEmpty() || !configuredLibrary().isEmpty())
        GTEST_SKIP() << "run through CTest, which sets VOSTREL_TEST_STUB for this case";
    const QString besideProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/libcrypto.so.3");
    QFile::remove(besideProgram);
    ASSERT_TRUE(QFile::copy(stub, besideProgram));
    const bool complete = !stub.contains(QLatin1String("partial"));

    GlobalParameters parameters;
    std::unique_ptr<ActionItem> action = makeAction("SignatureCrypto", {}, &parameters);
    const bool refused = action->checkBeforeRun();
    const bool stubLoaded = isLoaded(besideProgram);
    if (!complete)
    {
        // A library there that cannot be bound is released; the system's is bound instead.
        const Attempt attempt = runOnce();
        EXPECT_EQ(attempt.status, QFile::exists("/usr/share/ca-certificates/mozilla/ISRG_Root_X1.crt") ? "Ok" : "Error");
    }
    QFile::remove(besideProgram);
    EXPECT_FALSE(refused);
    EXPECT_EQ(stubLoaded, complete);
}
