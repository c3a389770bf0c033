// SignatureCrypto on 10,000 rows of Debian's CA certificates (extensions on),
// run as the host runs it, against the ceiling: a bare loop that makes the
// same libcrypto calls on the same texts and keeps nothing of their output.
#include "actionitem.h"
#include "pluginregistry.h"
#include "rowsource.h"
#include "rundriver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <benchmark/benchmark.h>
#include <memory>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

namespace
{
constexpr int rowCount = 10000;

const QVector<QString>& pemTexts()
{
    static const QVector<QString> texts = [] {
        const QString folder = QStringLiteral("/usr/share/ca-certificates/mozilla");
        QVector<QString> certificates;
        for (const QString& name : QDir(folder).entryList({"*.crt"}, QDir::Files, QDir::Name))
        {
            QFile file(folder + QLatin1Char('/') + name);
            if (file.open(QIODevice::ReadOnly))
                certificates.append(QString::fromLatin1(file.readAll()));
        }
        QVector<QString> rows;
        for (int i = 0; !certificates.isEmpty() && i < rowCount; ++i)
            rows.append(certificates.at(i % certificates.size()));
        return rows;
    }();
    return texts;
}

class CountingSink : public RowSink
{
public:
    void consume(const OneRow& row) override { cells += row.numberOfColumns; }
    qint64 cells = 0;
};

// The plug-in's action as the host makes it, and the table it runs on.
struct ActionRun
{
    PluginRegistry registry;
    GlobalParameters parameters;
    std::unique_ptr<ActionItem> action;
    QVector<QVector<QString>> table;
    QString error;

    ActionRun()
    {
        if (!registry.load(QStringLiteral(VOSTREL_PLUGIN_PATH)))
        {
            error = registry.error();
            return;
        }
        std::unique_ptr<ActionItem> factoryAction(registry.createAction(QStringLiteral("SignatureCrypto")));
        action.reset(factoryAction->createFromXML(
            XMLNode::parseString(QStringLiteral("<Action col='PEM' addBE='0'/>")), &parameters));
        for (const QString& text : pemTexts())
            table.append({text});
        if (table.isEmpty())
            error = QStringLiteral("no CA certificates (install ca-certificates)");
    }

    // False when the run failed or lost rows.
    bool run()
    {
        RowSource source({QStringLiteral("PEM")}, table);
        CountingSink sink;
        RunDriver driver(&parameters);
        const RunResult result = driver.run({action.get()}, &source, &sink);
        benchmark::DoNotOptimize(sink.cells);
        return !result.failed && result.rows == table.size();
    }
};

ActionRun& actionRun()
{
    static ActionRun run;
    return run;
}

void actionThroughRunDriver(benchmark::State& state)
{
    ActionRun& run = actionRun();
    if (!run.error.isEmpty())
    {
        state.SkipWithError(run.error.toStdString().c_str());
        return;
    }
    for (auto _ : state)
        if (!run.run())
            state.SkipWithError("the run failed");
    state.SetItemsProcessed(state.iterations() * run.table.size());
}

int bufferLength(BIO* bio)
{
    BUF_MEM* memory = nullptr;
    BIO_get_mem_ptr(bio, &memory);
    return memory ? int(memory->length) : 0;
}

void printedAndFreed(BIO* bio, qint64* bytes)
{
    *bytes += bufferLength(bio);
    BIO_free(bio);
}

const QVector<QByteArray>& ceilingTexts()
{
    static const QVector<QByteArray> texts = [] {
        QVector<QByteArray> bytes;
        for (const QString& text : pemTexts())
            bytes.append(text.toLatin1());
        return bytes;
    }();
    return texts;
}

// The ceiling: the action's libcrypto calls on every text, nothing kept.
void bareLoop(const QVector<QByteArray>& texts)
{
    qint64 bytes = 0;
    for (const QByteArray& text : texts)
    {
        BIO* input = BIO_new(BIO_s_mem());
        BIO_write(input, text.constData(), text.size());
        X509* certificate = PEM_read_bio_X509(input, nullptr, nullptr, nullptr);
        if (!certificate)
        {
            BIO_free(input);
            continue;
        }
        bytes += X509_get_serialNumber(certificate)->length;
        for (const X509_NAME* name : {X509_get_subject_name(certificate), X509_get_issuer_name(certificate)})
        {
            BIO* out = BIO_new(BIO_s_mem());
            X509_NAME_print(out, name, 0);
            printedAndFreed(out, &bytes);
        }
        bytes += X509_getm_notBefore(certificate)->length + X509_getm_notAfter(certificate)->length;

        EVP_PKEY* key = X509_get_pubkey(certificate);
        BIO* keyText = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(keyText, key);
        EVP_PKEY_free(key);
        printedAndFreed(keyText, &bytes);

        STACK_OF(OPENSSL_STRING)* emails = X509_get1_email(certificate);
        if (sk_OPENSSL_STRING_num(emails) > 0)
        {
            BIO* out = BIO_new(BIO_s_mem());
            for (int i = 0; i < sk_OPENSSL_STRING_num(emails); ++i)
                BIO_printf(out, i ? ",%s" : "%s", sk_OPENSSL_STRING_value(emails, i));
            printedAndFreed(out, &bytes);
        }
        X509_email_free(emails);

        BIO* purposes = BIO_new(BIO_s_mem());
        for (int i = 0; i < X509_PURPOSE_get_count(); ++i)
        {
            X509_PURPOSE* purpose = X509_PURPOSE_get0(i);
            const int id = X509_PURPOSE_get_id(purpose);
            const char* name = X509_PURPOSE_get0_name(purpose);
            BIO_printf(purposes, "%s : %s\n", name, X509_check_purpose(certificate, id, 0) ? "Yes" : "No");
            BIO_printf(purposes, "%sCA : %s\n", name, X509_check_purpose(certificate, id, 1) ? "Yes" : "No");
        }
        printedAndFreed(purposes, &bytes);

        BIO* extensions = BIO_new(BIO_s_mem());
        X509V3_extensions_print(extensions, "X509v3 extensions", X509_get0_extensions(certificate), 0, 0);
        printedAndFreed(extensions, &bytes);

        X509_free(certificate);
        BIO_free(input);
    }
    benchmark::DoNotOptimize(bytes);
}

void bareLibcryptoLoop(benchmark::State& state)
{
    if (ceilingTexts().isEmpty())
    {
        state.SkipWithError("no CA certificates (install ca-certificates)");
        return;
    }
    for (auto _ : state)
        bareLoop(ceilingTexts());
    state.SetItemsProcessed(state.iterations() * ceilingTexts().size());
}

// Both on the same rows, back to back and in turns, so that a busy machine
// slows both alike: the counters give each one's time per pass and the ratio.
void actionAgainstCeiling(benchmark::State& state)
{
    ActionRun& run = actionRun();
    if (!run.error.isEmpty())
    {
        state.SkipWithError(run.error.toStdString().c_str());
        return;
    }
    typedef std::chrono::steady_clock Clock;
    Clock::duration actionTime{}, ceilingTime{};
    bool actionFirst = true;
    for (auto _ : state)
    {
        for (int turn = 0; turn < 2; ++turn)
        {
            const Clock::time_point start = Clock::now();
            if (actionFirst == (turn == 0))
            {
                if (!run.run())
                    state.SkipWithError("the run failed");
                actionTime += Clock::now() - start;
            }
            else
            {
                bareLoop(ceilingTexts());
                ceilingTime += Clock::now() - start;
            }
        }
        actionFirst = !actionFirst;
    }
    const double passes = double(state.iterations());
    const double actionMs = std::chrono::duration<double, std::milli>(actionTime).count() / passes;
    const double ceilingMs = std::chrono::duration<double, std::milli>(ceilingTime).count() / passes;
    state.counters["action_ms"] = actionMs;
    state.counters["ceiling_ms"] = ceilingMs;
    state.counters["ratio"] = actionMs / ceilingMs;
}
} // namespace

// The minimum of the repetitions is the figure least disturbed by a busy machine;
// --benchmark_enable_random_interleaving=true alternates the two.
double fastest(const std::vector<double>& times)
{
    return *std::min_element(times.begin(), times.end());
}

BENCHMARK(actionThroughRunDriver)
    ->Name("SignatureCrypto/action_10000_rows")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", fastest)
    ->ReportAggregatesOnly(true);
BENCHMARK(bareLibcryptoLoop)
    ->Name("SignatureCrypto/ceiling_10000_rows")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", fastest)
    ->ReportAggregatesOnly(true);
BENCHMARK(actionAgainstCeiling)
    ->Name("SignatureCrypto/action_against_ceiling_10000_rows")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6);

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
