// The stand-in of the Tavelin service as a program: serves on loopback the
// same service as the tests' stand-in until it is stopped, for trying the
// whole program on one machine. The codes it mails are printed on standard
// output, one line per mail. Usage:
//   tavelin-backend-standin [--port N] [--public-key KEY] [--user EMAIL:PASSWORD]... [--auto-confirm]
#include "tests/support/backend_standin/backend_standin.h"
#include "tests/support/backend_standin/standin_service.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0 picks a free one)."), QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption keyOption(QStringLiteral("public-key"), QStringLiteral("Public key the client presents."), QStringLiteral("key"), QStringLiteral("standin-public-key"));
    const QCommandLineOption userOption(QStringLiteral("user"), QStringLiteral("A confirmed user, as email:password."), QStringLiteral("user"));
    const QCommandLineOption autoConfirmOption(QStringLiteral("auto-confirm"), QStringLiteral("Sign-ups need no confirmation mail."));
    parser.addOptions({portOption, keyOption, userOption, autoConfirmOption});
    parser.process(app);

    tavelin::testing::BackendStandin standin(tavelin::systemClock(), parser.value(keyOption));
    tavelin::testing::defineTavelinService(standin);
    standin.setAutoConfirmSignUps(parser.isSet(autoConfirmOption));
    // No mail leaves this machine: whoever tries the program reads the codes here.
    standin.setMailListener([](const tavelin::testing::StandinMail& mail) {
        std::printf("mail to %s: %s: code %s\n", qPrintable(mail.to), qPrintable(mail.subject), qPrintable(mail.code));
        std::fflush(stdout);
    });
    for (const QString& user : parser.values(userOption)) {
        const qsizetype colon = user.indexOf(u':');
        if (colon <= 0) {
            std::fprintf(stderr, "--user wants email:password\n");
            return 2;
        }
        standin.addUser(user.left(colon), user.mid(colon + 1));
    }
    if (!standin.start(static_cast<quint16>(parser.value(portOption).toUInt()))) {
        std::fprintf(stderr, "could not listen on port %s\n", qPrintable(parser.value(portOption)));
        return 1;
    }
    std::printf("%s\n", qPrintable(standin.baseUrl()));
    std::fflush(stdout);
    return app.exec();
}
