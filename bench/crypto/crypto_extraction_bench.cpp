// SignatureCrypto on 10,000 rows of Debian's CA certificates (extensions on),
// run as the host runs it, against the ceiling: a bare loop that makes the
// same libcrypto calls on the same texts and keeps nothing of their output.
// Then the cost of the six audit columns per certificate: the action with and
// without them against the bare loop with and without the same calls.
#include "host/actionitem.h"
#include "host/pluginregistry.h"
#include "host/rowsource.h"
#include "host/rundriver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <array>
#include <chrono>
#include <benchmark/benchmark.h>
#include <memory>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

namespace
{
// Times a plug-in action on PEM certificates beside direct libcrypto calls on the same rows.
// pemTexts builds the rows once; ActionRun copies them into a table and drives the action over it,
// while ceilingTexts holds them as bytes for bareLoop. Both sides keep only a running count,
// handed to DoNotOptimize so that the compiler cannot drop the work. Set-up failures travel as
// ActionRun's error text, to be checked before run() is called. main runs the benchmarks
// registered by the macros at the end.
constexpr int rowCount = 10000;
// Verifying every signature makes the audit passes slower: fewer rows, more passes.
constexpr int auditRowCount = 2000;

// Reads the folder on the first call and repeats its files in name order until there are rowCount
// rows: with 140 files, row 140 holds file 0 again. A missing or empty folder gives an empty list,
// which the benchmarks report as an error.
const QVector<QString>& pemTexts()
{
    static const QVector<QString> texts = [] {
        const QString folder = QStringLiteral("/usr/share/ca-certificates/mozilla");
        QVector<QString> certificates;
        for (const QString& name : QDir(folder).entryList({"*.crt"}, QDir::Files, QDir::Name))
        {
            QFile file(folder + QLatin1Char('/') + name);
            // A file that cannot be opened is left out, and the others fill its rows.
            if (file.open(QIODevice::ReadOnly))
                certificates.append(QString::fromLatin1(file.readAll()));
        }
        QVector<QString> rows;
        // The isEmpty test comes first because the modulo below would otherwise divide by zero.
        for (int i = 0; !certificates.isEmpty() && i < rowCount; ++i)
            rows.append(certificates.at(i % certificates.size()));
        return rows;
    }();
    return texts;
}

// Adds up column counts and reads no cell, so the sink adds next to nothing to the action's time.
class CountingSink : public RowSink
{
public:
    void consume(const OneRow& row) override { cells += row.numberOfColumns; }
    qint64 cells = 0;
};

// The plug-in's action as the host makes it, and the table it runs on.
struct ActionRun
{
    // Members are destroyed in reverse order, so the action goes before the parameters whose
    // address it was created with and before the registry it came from.
    PluginRegistry registry;
    GlobalParameters parameters;
    std::unique_ptr<ActionItem> action;
    QVector<QVector<QString>> table;
    // Empty means ready to run. If loading fails, action stays null, so run() must not be called
    // while this holds text.
    QString error;

    explicit ActionRun(const QString& element = QStringLiteral("<Action col='PEM' addBE='0'/>"),
                       int rows = rowCount)
    {
        if (!registry.load(QStringLiteral(VOSTREL_PLUGIN_PATH)))
        {
            error = registry.error();
            return;
        }
        std::unique_ptr<ActionItem> factoryAction(registry.createAction(QStringLiteral("SignatureCrypto")));
        // The registry's object serves only as a factory: the configured action comes from its
        // createFromXML, and the factory is freed when the constructor ends.
        action.reset(factoryAction->createFromXML(
            XMLNode::parseString(element), &parameters));
        // mid stops at the end of the list, so asking for more rows than exist is harmless. Each
        // text becomes a row of one cell.
        for (const QString& text : pemTexts().mid(0, rows))
            table.append({text});
        if (table.isEmpty())
            error = QStringLiteral("no CA certificates (install ca-certificates)");
    }

    // False when the run failed or lost rows.
    bool run()
    {
        // Source, sink and driver are made anew on each call, so their set-up counts in the
        // measured time; the action and the table are reused.
        RowSource source({QStringLiteral("PEM")}, table);
        CountingSink sink;
        RunDriver driver(&parameters);
        const RunResult result = driver.run({action.get()}, &source, &sink);
        benchmark::DoNotOptimize(sink.cells);
        // Comparing the row counts catches a run that reports no failure but drops rows, which
        // would look faster than it is.
        return !result.failed && result.rows == table.size();
    }
};

// Built on first use and shared by two benchmarks, which both call it before their timed loop, so
// that loading the plug-in is not measured.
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
        // SkipWithError only marks the benchmark as failed and does not leave the function, hence
        // the return.
        state.SkipWithError(run.error.toStdString().c_str());
        return;
    }
    for (auto _ : state)
        if (!run.run())
            state.SkipWithError("the run failed");
    state.SetItemsProcessed(state.iterations() * run.table.size());
}

// The BUF_MEM still belongs to the BIO: it is not freed here, and its length must be read before
// the BIO goes.
int bufferLength(BIO* bio)
{
    BUF_MEM* memory = nullptr;
    BIO_get_mem_ptr(bio, &memory);
    return memory ? int(memory->length) : 0;
}

// Takes over the BIO: the caller must not use or free it afterwards.
void printedAndFreed(BIO* bio, qint64* bytes)
{
    *bytes += bufferLength(bio);
    BIO_free(bio);
}

// toLatin1 undoes the fromLatin1 of pemTexts byte for byte, so index i is the same certificate on
// both sides.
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

// The calls of the six audit columns.
qint64 auditCalls(X509* certificate)
{
    qint64 bytes = 0;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    X509_digest(certificate, EVP_sha256(), digest, &length);
    bytes += length;
    X509_digest(certificate, EVP_sha1(), digest, &length);
    bytes += length;

    char name[128];
    ASN1_OBJECT* keyAlgorithm = nullptr;
    // The get0 calls in this function lend pointers into the certificate, so nothing here is
    // freed.
    X509_PUBKEY_get0_param(&keyAlgorithm, nullptr, nullptr, nullptr, X509_get_X509_PUBKEY(certificate));
    bytes += OBJ_obj2txt(name, sizeof name, keyAlgorithm, 0);
    EVP_PKEY* key = X509_get0_pubkey(certificate);
    bytes += EVP_PKEY_get_bits(key);

    const X509_ALGOR* signature = nullptr;
    X509_get0_signature(nullptr, &signature, certificate);
    const ASN1_OBJECT* signatureAlgorithm = nullptr;
    X509_ALGOR_get0(&signatureAlgorithm, nullptr, nullptr, signature);
    bytes += OBJ_obj2txt(name, sizeof name, signatureAlgorithm, 0);

    // Only when subject and issuer are equal can the certificate's own key be the one that signed
    // it, so other certificates skip this public-key operation.
    if (X509_NAME_cmp(X509_get_subject_name(certificate), X509_get_issuer_name(certificate)) == 0 && key)
        bytes += X509_verify(certificate, key);
    return bytes;
}

// The ceiling: the action's libcrypto calls on every text, nothing kept.
void bareLoop(const QVector<QByteArray>& texts, bool audit = false)
{
    qint64 bytes = 0;
    for (const QByteArray& text : texts)
    {
        BIO* input = BIO_new(BIO_s_mem());
        BIO_write(input, text.constData(), text.size());
        X509* certificate = PEM_read_bio_X509(input, nullptr, nullptr, nullptr);
        // A text that does not parse is passed over, but its input BIO still has to be freed.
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

        // Unlike the get0 call in auditCalls, this one takes a reference of its own, which
        // EVP_PKEY_free gives back.
        EVP_PKEY* key = X509_get_pubkey(certificate);
        BIO* keyText = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(keyText, key);
        EVP_PKEY_free(key);
        printedAndFreed(keyText, &bytes);

        STACK_OF(OPENSSL_STRING)* emails = X509_get1_email(certificate);
        // Without addresses the stack is null and its count is -1, so no output BIO is made.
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
            // The last argument asks about use as an end certificate (0) or as a CA (1). The CA
            // answer can be a number above 1, so it is tested for nonzero rather than compared
            // with 1.
            BIO_printf(purposes, "%s : %s\n", name, X509_check_purpose(certificate, id, 0) ? "Yes" : "No");
            BIO_printf(purposes, "%sCA : %s\n", name, X509_check_purpose(certificate, id, 1) ? "Yes" : "No");
        }
        printedAndFreed(purposes, &bytes);

        BIO* extensions = BIO_new(BIO_s_mem());
        X509V3_extensions_print(extensions, "X509v3 extensions", X509_get0_extensions(certificate), 0, 0);
        printedAndFreed(extensions, &bytes);
        if (audit)
            bytes += auditCalls(certificate);

        // Freed after the last use of the names, dates and extensions, which are borrowed from it.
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
            // With actionFirst true, turn 0 runs the action and turn 1 the bare loop; with it
            // false, turn 0 is the bare loop and turn 1 the action.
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
// Takes a copy because it sorts. The list must not be empty, or middle - 1 would wrap around. For
// 4, 1, 3, 2 the middle is 2 and the result (2 + 3) / 2 = 2.5.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Four passes on the same rows per iteration, in an order that turns each time:
// the action and the bare loop, each without and with the audit columns. The
// audit columns cost, per certificate, what a pass with them takes beyond the
// pass without them; the medians of these paired differences give the ratio.
void auditColumnsAgainstCeiling(benchmark::State& state)
{
    static ActionRun plain(QStringLiteral("<Action col='PEM' addBE='0'/>"), auditRowCount);
    static ActionRun audited(QStringLiteral("<Action col='PEM' addBE='0' auditColumns='1'/>"), auditRowCount);
    if (!plain.error.isEmpty())
    {
        state.SkipWithError(plain.error.toStdString().c_str());
        return;
    }
    // The first rows of the same sequence that fills both tables, so the four passes see the same
    // certificates.
    const QVector<QByteArray> texts = ceilingTexts().mid(0, auditRowCount);
    const double rows = double(texts.size());
    typedef std::chrono::steady_clock Clock;
    std::vector<double> actionCost, ceilingCost, wholeRatio;
    int first = 0;
    for (auto _ : state)
    {
        // Indexed by pass, not by turn: 0 plain action, 1 audited action, 2 bare loop, 3 bare loop
        // with the audit calls.
        std::array<double, 4> seconds{};
        for (int turn = 0; turn < 4; ++turn)
        {
            // With first at 3 the order is 3, 0, 1, 2.
            const int pass = (first + turn) % 4;
            const Clock::time_point start = Clock::now();
            bool ok = true;
            if (pass == 0)
                ok = plain.run();
            else if (pass == 1)
                ok = audited.run();
            else
                bareLoop(texts, pass == 3);
            seconds[pass] = std::chrono::duration<double>(Clock::now() - start).count();
            if (!ok)
                state.SkipWithError("the run failed");
        }
        first = (first + 1) % 4;
        // Microseconds per certificate: 1.9 s against 1.5 s over 2,000 rows gives 200.
        actionCost.push_back((seconds[1] - seconds[0]) / rows * 1e6);
        ceilingCost.push_back((seconds[3] - seconds[2]) / rows * 1e6);
        wholeRatio.push_back(seconds[1] / seconds[3]);
    }
    const double action = median(actionCost);
    const double ceiling = median(ceilingCost);
    state.counters["audit_action_us"] = action;
    state.counters["audit_ceiling_us"] = ceiling;
    // Divides the two medians, while with_audit_ratio is the median of the ratios taken within
    // each iteration.
    state.counters["audit_ratio"] = action / ceiling;
    state.counters["with_audit_ratio"] = median(wholeRatio);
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
// An even number of iterations lets each side go first equally often, here three times.
BENCHMARK(actionAgainstCeiling)
    ->Name("SignatureCrypto/action_against_ceiling_10000_rows")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6);
// A multiple of four, so each of the four passes opens an iteration three times; it also keeps
// median's input from being empty.
BENCHMARK(auditColumnsAgainstCeiling)
    ->Name("SignatureCrypto/audit_columns_against_ceiling_2000_rows")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(12);

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // Takes the benchmark flags it knows out of argv, and so has to come before the run; arguments
    // left over are ignored.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
