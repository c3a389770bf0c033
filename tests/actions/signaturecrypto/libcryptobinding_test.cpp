// Binding libcrypto from the place VOSTREL_LIBCRYPTO names. The binding is
// made once per process, so each case runs in a process of its own: CTest
// starts this program once per case, with the variable set for it.
#include "host/mainui.h"
#include "host/rowsource.h"
#include "tests/support/testhost.h"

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

const char auditRoot[] = "/usr/share/ca-certificates/mozilla/ISRG_Root_X1.crt";

const QStringList auditColumns{"Certificate_SHA256_Fingerprint", "Certificate_SHA1_Fingerprint",
                               "Public_Key_Algorithm",           "Public_Key_Bits",
                               "Signature_Algorithm",            "Self_Signed"};

struct Attempt
{
    RunResult result;
    qint32 runStatus = 0;
    QString status;
    CollectedTable table;
};

Attempt runOnce(const QMap<QString, QString>& settings = {}, int rows = 1)
{
    GlobalParameters parameters;
    QMap<QString, QString> attributes{{"col", "PEM"}, {"addBE", "0"}};
    for (auto it = settings.constBegin(); it != settings.constEnd(); ++it)
        attributes.insert(it.key(), it.value());
    std::unique_ptr<ActionItem> action = makeAction("SignatureCrypto", attributes, &parameters);
    RowSource source({"PEM"}, QVector<QVector<QString>>(rows, {somePem()}));
    const RunOutcome outcome = runChain(&parameters, {action.get()}, &source);
    Attempt attempt;
    attempt.result = outcome.result;
    attempt.runStatus = parameters.runStatus;
    attempt.table = outcome.table;
    if (!outcome.table.rows.isEmpty())
        attempt.status = outcome.table.rows.at(0).at(1).text;
    return attempt;
}

// The audit cells of every row: whether each is missing.
QVector<bool> auditCellsMissing(const Attempt& attempt)
{
    QVector<bool> missing;
    for (const QString& name : auditColumns)
    {
        const int column = attempt.table.names.indexOf(name);
        EXPECT_GE(column, 0) << name.toStdString();
        for (const QVector<CellValue>& row : attempt.table.rows)
            missing.append(column < 0 || row.at(column).isMissing());
    }
    return missing;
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

    if (!QFile::exists(auditRoot))
        return;
    const Attempt audited = runOnce({{"auditColumns", "1"}}, 2);
    EXPECT_FALSE(audited.result.failed);
    EXPECT_TRUE(audited.result.log.isEmpty()) << audited.result.log.join("\n").toStdString();
    EXPECT_EQ(auditCellsMissing(audited), QVector<bool>(2 * auditColumns.size(), false));
}

// VOSTREL_LIBCRYPTO: a real libcrypto without some entry points of the audit
// columns, whose names VOSTREL_TEST_MISSING gives as the message lists them.
TEST(LibCryptoBinding, AuditEntryPointsMissing)
{
    REQUIRE_CONFIGURED_LIBRARY();
    if (!QFile::exists(auditRoot))
        GTEST_SKIP() << "no " << auditRoot << " (install Debian's ca-certificates)";
    const QString missing = qEnvironmentVariable("VOSTREL_TEST_MISSING");
    ASSERT_FALSE(missing.isEmpty());
    const QString message = QStringLiteral("The audit columns are left empty: libcrypto has no entry point%1 %2.")
                                .arg(missing.contains(QLatin1Char(',')) ? "s" : "", missing);

    // The library binds; every run says once, on its own log, why the six columns are empty.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        const Attempt attempt = runOnce({{"auditColumns", "1"}}, 2);
        EXPECT_FALSE(attempt.result.failed);
        EXPECT_EQ(attempt.runStatus, 0);
        EXPECT_EQ(attempt.result.rows, 2);
        EXPECT_EQ(attempt.status, "Ok");
        EXPECT_EQ(attempt.result.log.size(), 1);
        EXPECT_EQ(attempt.result.log.value(0).toStdString(), message.toStdString());
        EXPECT_EQ(auditCellsMissing(attempt), QVector<bool>(2 * auditColumns.size(), true));
    }
    // Without the audit columns, or in PKCS7 mode, nothing is said.
    for (const QMap<QString, QString>& settings :
         {QMap<QString, QString>{}, QMap<QString, QString>{{"job", "1"}, {"auditColumns", "1"}}})
    {
        const Attempt attempt = runOnce(settings);
        EXPECT_FALSE(attempt.result.failed);
        EXPECT_TRUE(attempt.result.log.isEmpty()) << attempt.result.log.join("\n").toStdString();
        EXPECT_EQ(attempt.table.names.indexOf(auditColumns.first()), -1);
    }
    EXPECT_EQ(runOnce().status, "Ok");
}

// VOSTREL_LIBCRYPTO: a real libcrypto without some entry points of the
// inventory columns (VOSTREL_TEST_MISSING, joined by ", "). Each column whose
// entry points are all there is filled; each other holds what it lacks, and
// the run's log says so once for each group of columns.
TEST(LibCryptoBinding, InventoryEntryPointsMissing)
{
    REQUIRE_CONFIGURED_LIBRARY();
    if (!QFile::exists(auditRoot))
        GTEST_SKIP() << "no " << auditRoot << " (install Debian's ca-certificates)";
    const QStringList hidden = qEnvironmentVariable("VOSTREL_TEST_MISSING").split(QStringLiteral(", "));
    const QStringList verifying{"X509_STORE_new", "X509_STORE_free", "X509_STORE_add_cert",
                                "X509_STORE_set_default_paths", "X509_STORE_CTX_new", "X509_STORE_CTX_free",
                                "X509_STORE_CTX_init", "X509_STORE_CTX_get0_param", "X509_VERIFY_PARAM_set_time",
                                "X509_verify_cert", "X509_STORE_CTX_get_error", "X509_verify_cert_error_string",
                                "X509_STORE_CTX_get0_chain", "OPENSSL_sk_new_null", "OPENSSL_sk_push",
                                "OPENSSL_sk_free", "X509_cmp"};
    struct Group
    {
        QStringList columns;
        QStringList needed;
        QStringList values; // with every entry point, for ISRG Root X1 trusting itself
    };
    const Group groups[] = {
        {{"Verify_Status", "Verify_Depth"}, verifying, {"ok", "1"}},
        {{"Days_To_Expiry"}, {"ASN1_TIME_to_tm"}, {"3290"}},
        {{"Validation_Level"}, {"X509_get_ext_d2i", "CERTIFICATEPOLICIES_free", "OBJ_obj2txt"}, {QString()}},
        {{"SCT_Count", "SCT_Logs"}, {"X509_get_ext_d2i", "SCT_LIST_free", "SCT_get0_log_id", "SCT_get_timestamp"},
         {"0", QString()}},
        {{"SAN_DNS", "SAN_IP", "SAN_Email", "SAN_URI"}, {"X509_get_ext_d2i", "GENERAL_NAMES_free"},
         {QString(), QString(), QString(), QString()}},
        {{"Issuer_Index"}, {"X509_check_issued"}, {"0"}},
        {{"Chain_Role"}, verifying + QStringList{"X509_check_issued"}, {"root"}},
    };
    const Attempt attempt = runOnce({{"inventoryColumns", "1"}, {"oneRowPerCertificate", "1"},
                                     {"trustFile", auditRoot}, {"asOf", "2026-06-01T00:00:00Z"}});
    ASSERT_FALSE(attempt.result.failed) << attempt.result.log.join("\n").toStdString();
    ASSERT_EQ(attempt.table.rows.size(), 1);
    EXPECT_EQ(attempt.status, "Ok");
    const QVector<CellValue>& row = attempt.table.rows.first();
    QStringList log;
    int lacking = 0;
    for (const Group& group : groups)
    {
        QStringList missing;
        for (const QString& name : group.needed)
            if (hidden.contains(name))
                missing << name;
        if (!missing.isEmpty())
        {
            ++lacking;
            log << QStringLiteral("The column%1 %2 cannot be filled: libcrypto has no entry point%3 %4.")
                       .arg(group.columns.size() > 1 ? "s" : "", group.columns.join(", "),
                            missing.size() > 1 ? "s" : "", missing.join(", "));
        }
        for (int i = 0; i < group.columns.size(); ++i)
        {
            SCOPED_TRACE(group.columns.at(i).toStdString());
            const int column = attempt.table.names.indexOf(group.columns.at(i));
            ASSERT_GE(column, 0);
            const QString expected =
                missing.isEmpty() ? group.values.at(i) : QStringLiteral("libcrypto has no ") + missing.join(", ");
            EXPECT_EQ(row.at(column).isMissing() ? QString() : row.at(column).text, expected);
        }
    }
    EXPECT_GT(lacking, 0);
    log << QStringLiteral("Certificates are verified and their days to expiry counted as of 2026-06-01T00:00:00Z.");
    EXPECT_EQ(attempt.result.log, log);
    EXPECT_EQ(row.at(attempt.table.names.indexOf("Cert_Index")).text, "0");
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
