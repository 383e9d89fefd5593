#include "SimulateurTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslConfiguration>
#include <QSslKey>

namespace {

// A self-signed certificate for 127.0.0.1 and localhost, valid from 2000 to 2125.
const char Certificat[] = R"(-----BEGIN CERTIFICATE-----
MIIBdDCCARqgAwIBAgIBATAKBggqhkjOPQQDAjAUMRIwEAYDVQQDDAkxMjcuMC4w
LjEwIBcNMDAwMTAxMDAwMDAwWhgPMjEyNTAxMDEwMDAwMDBaMBQxEjAQBgNVBAMM
CTEyNy4wLjAuMTBZMBMGByqGSM49AgEGCCqGSM49AwEHA0IABN0mwRfqzCGddzd5
DC1ijRLRKkZ8UE8n98enKEO0NV5LeX2qDKHg+VIispM07DOPYD6QaH9gi9xRBae2
9M56aCujWzBZMA8GA1UdEwEB/wQFMAMBAf8wGgYDVR0RBBMwEYcEfwAAAYIJbG9j
YWxob3N0MAsGA1UdDwQEAwIChDAdBgNVHQ4EFgQUXO6ziZE82+ppREjbWv1lGSgy
c88wCgYIKoZIzj0EAwIDSAAwRQIhAP/dauA7l6Zmkx5Zk2Bfa7ghFWYwuP5Jlebz
RA9YBg1lAiA0yeg9kLhMwq6J9ATJFhEF6HBglN+6i08ovqZ6yL0qrA==
-----END CERTIFICATE-----
)";

const char Cle[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgo/UFzWZp8hBbr/X0
RxRxnev+TTWYid6Dc2yw0BUcrnKhRANCAATdJsEX6swhnXc3eQwtYo0S0SpGfFBP
J/fHpyhDtDVeS3l9qgyh4PlSIrKTNOwzj2A+kGh/YIvcUQWntvTOemgr
-----END PRIVATE KEY-----
)";

} // namespace

SimulateurTest::SimulateurTest(bool tls) : m_service(m_dossier.path())
{
    if (!tls) {
        m_service.Ecouter(QHostAddress::LocalHost, 0);
        return;
    }
    const QSslCertificate certificat(QByteArray(Certificat), QSsl::Pem);
    QSslConfiguration serveur = QSslConfiguration::defaultConfiguration();
    serveur.setLocalCertificate(certificat);
    serveur.setPrivateKey(QSslKey(QByteArray(Cle), QSsl::Ec, QSsl::Pem));
    m_service.EcouterTls(serveur, QHostAddress::LocalHost, 0);
    // The clients of this process (the server's web requests) trust it as they trust a real service.
    QSslConfiguration clients = QSslConfiguration::defaultConfiguration();
    if (!clients.caCertificates().contains(certificat)) {
        clients.addCaCertificate(certificat);
        QSslConfiguration::setDefaultConfiguration(clients);
    }
}

VersionSimulee& SimulateurTest::Ajouter(qint64 numero, const QString& chemin, const QString& environnement,
                                        const QByteArray& contenu, bool documentation, const QString& serveurNecessaire)
{
    QString relatif = chemin;
    relatif.replace(QLatin1Char('\\'), QLatin1Char('/'));
    EcrireFichier(relatif, contenu);
    if (documentation)
        EcrireFichier(QFileInfo(relatif).path() + QLatin1Char('/') + QString::number(numero) + QStringLiteral(".pdf"),
                      Pdf(numero));
    VersionSimulee v;
    v.Numero = numero;
    v.Chemin = chemin;
    v.Environnement = environnement;
    v.Documentation = documentation ? QStringLiteral("1") : QStringLiteral("0");
    v.ServeurNecessaire = serveurNecessaire;
    m_service.Versions.append(v);
    return m_service.Versions.last();
}

void SimulateurTest::EcrireFichier(const QString& relatif, const QByteArray& contenu) const
{
    const QString chemin = QDir(m_dossier.path()).filePath(relatif);
    QDir().mkpath(QFileInfo(chemin).absolutePath());
    QFile f(chemin);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(contenu);
}

QByteArray SimulateurTest::Contenu(qint64 numero, int taille)
{
    QByteArray octets;
    octets.reserve(taille);
    for (int i = 0; i < taille; ++i)
        octets.append(static_cast<char>((numero + i * 7) % 251));
    return octets;
}

QByteArray SimulateurTest::Pdf(qint64 numero)
{
    return "%PDF-1.4 documentation " + QByteArray::number(numero) + "\n%%EOF\n";
}
