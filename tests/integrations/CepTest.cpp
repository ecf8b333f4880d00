/*
 * Runs the postal-code window, the registry window and the SOAP client against a fake service,
 * then checks the requests that service received and the rows left in the database. Before each
 * test the fixture writes a configuration file naming the fake's address, tells the fake which key
 * to expect and makes a fresh eight-digit code, which also goes into the city name so that a test
 * can find its own rows. A test queues answers with responde, calls a lookup, and compares Dados,
 * recebidos and the tables. Window tests register a handler with onModal before the call that
 * opens the window, since that handler plays the user.
 */
#include "FakeCep.h"
#include "IntegracoesTest.h"

#include "integrations/U_CEP.h"
#include "integrations/U_SEFAZ.h"
#include "integrations/WS_CEP.h"

#include "core/Error.h"
#include "db/Query.h"
#include "forms/BaseForms.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

namespace erp::test {
namespace {

// The base set-up runs first and the base tear-down last, so this fixture does its own work on the
// connection while the base is in place. The configuration file and the variable naming it are
// ready before the window is created.
class CepTest : public IntegracoesTest
{
protected:
    void SetUp() override
    {
        IntegracoesTest::SetUp();
        // The module's load registers the service; these tests run without the module.
        RegistraIKRXCep();
        ASSERT_TRUE(m_pasta.isValid());
        escreveConfiguracao(cep.baseUrl());
        // qgetenv gives a null array when the variable is not set, which TearDown uses to tell
        // "not set" from "set to nothing".
        m_configAnterior = qgetenv("NUVRA_CONFIG");
        qputenv("NUVRA_CONFIG", QFile::encodeName(m_pasta.filePath(QStringLiteral("nuvra.ini"))));
        // An independent computation of the key the service expects.
        const QByteArray texto
            = "K9" + sql(QStringLiteral("select upper(current_database())")).toString().toUtf8()
              + "12345678000190" + "C" + "X7Y8Z9W";
        // The text joins the prefix, the database name in capitals, a run of digits, the service
        // code and the suffix. The prefix, code and suffix repeat what escreveConfiguracao writes,
        // so both places must change together. For a database called teste the digest is taken
        // over K9TESTE12345678000190CX7Y8Z9W. toHex yields small letters, hence toUpper.
        hash = QCryptographicHash::hash(texto, QCryptographicHash::Md5).toHex().toUpper();
        cep.esperaHash(hash.toStdString());
        // The remainder keeps at most eight digits and the padding restores leading zeros: key
        // 1234567 becomes 01234567, which comHifen turns into 01234-567. Keys that differ by a
        // multiple of 100000000 would give the same code.
        codigo = QStringLiteral("%1").arg(uniqueKey(conn()) % 100000000, 8, 10, QLatin1Char('0'));
        F = ui::create<TF_CEP>(nullptr);
    }
    void TearDown() override
    {
        delete F;
        // Putting back a null value with qputenv would leave the variable defined but empty, so a
        // variable that was absent is removed instead.
        if (m_configAnterior.isNull())
            qunsetenv("NUVRA_CONFIG");
        else
            qputenv("NUVRA_CONFIG", m_configAnterior);
        IntegracoesTest::TearDown();
    }

    // Replaces the whole file, so a test can call it again to move the service to another address.
    // The short timeouts bound how long a lookup with no answer can hold up a test.
    void escreveConfiguracao(const std::string &servidor)
    {
        QFile ini(m_pasta.filePath(QStringLiteral("nuvra.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[cep]\nhost=" + QByteArray::fromStdString(servidor)
                  + "\nprefixo_hash=K9\ncodigo_servico=C\nsufixo_hash=X7Y8Z9W\n"
                    "[http]\nconnect_timeout_ms=2000\ntotal_timeout_ms=3000\n"
                  + QByteArray(kPlainPeerSetting));
    }

    /// The code with its hyphen, as callers pass it.
    QString comHifen() const { return codigo.left(5) + QLatin1Char('-') + codigo.mid(5); }
    // The city name carries the code, as in "CAMPINAS 01234567", so a lookup has to insert a new
    // city instead of finding one that was already stored. The code goes in without its hyphen,
    // while Dados and the cep table hold it with one.
    EnderecoCep endereco(const std::string &rua, const std::string &cidade = "CAMPINAS") const
    {
        return {"3509502",
                codigo.toStdString(),
                rua,
                "SP",
                cidade + " " + codigo.toStdString(),
                "CENTRO"};
    }
    // Table and column names cannot be bound as parameters, so arg puts them into the text; the
    // callers pass fixed names. The value itself is bound as $1, which arg leaves alone because it
    // replaces only markers that start with a percent sign.
    qint64 linhas(const QString &tabela, const QString &coluna, const Value &valor)
    {
        return sql(QStringLiteral("select count(*) from %1 where %2 = $1").arg(tabela, coluna),
                   {valor})
            .toInt();
    }

    FakeCep cep;
    QString hash;
    QString codigo;
    // Starts as null so that the delete in TearDown does nothing if SetUp stops at a failed
    // assertion before the window exists.
    TF_CEP *F = nullptr;

private:
    // Must outlive the test body because the configuration file lies in it; the directory and its
    // contents go when the fixture is destroyed, after TearDown.
    QTemporaryDir m_pasta;
    QByteArray m_configAnterior;
};

TEST_F(CepTest, OnlyTheFormNNNNNHyphenNNNIsAsked)
{
    cep.responde({endereco("RUA A")});
    // With code 01234567 the refused forms are 01234567, 0123-4567, 01234-567 with a trailing
    // space, letters in place of digits, and the empty string.
    for (const QString &errado : {codigo,
                                  codigo.left(4) + QLatin1Char('-') + codigo.mid(4),
                                  comHifen() + QLatin1Char(' '),
                                  QStringLiteral("ABCDE-FGH"),
                                  QString()}) {
        SCOPED_TRACE(errado.toStdString());
        EXPECT_EQ(F->Consulta(errado), -1);
    }
    // The refusal has to happen before the network: -1 alone could also mean that the service was
    // asked and found nothing.
    EXPECT_TRUE(cep.recebidos().empty());
    EXPECT_EQ(F->Consulta(comHifen()), 0);
    ASSERT_EQ(cep.recebidos().size(), 1u);
    // The hyphen is required from the caller but dropped on the wire, where the eight digits stand
    // alone.
    EXPECT_NE(cep.recebidos()[0].body.find("<cep xsi:type=\"xsd:string\">" + codigo.toStdString()
                                           + "</cep>"),
              std::string::npos);
}

TEST_F(CepTest, TheRequestEnvelopeCarriesTheKeyAndTheSession)
{
    cep.responde({endereco("RUA A")});
    ASSERT_EQ(F->Consulta(comHifen()), 0);
    const auto recebidos = cep.recebidos();
    ASSERT_EQ(recebidos.size(), 1u);
    EXPECT_EQ(recebidos[0].header("SOAPAction"), "\"urn:U_KRX-IKRXCep#ConsultaCep\"");
    const std::string info = InformacaoSessao().toStdString();
    // The body is compared as exact text, so a change in namespace prefixes, attribute order or
    // element order fails here even if the XML means the same.
    EXPECT_EQ(recebidos[0].body,
              R"(<?xml version="1.0" encoding="utf-8"?>)"
              R"(<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/" )"
              R"(xmlns:xsd="http://www.w3.org/2001/XMLSchema" )"
              R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" )"
              R"(xmlns:SOAP-ENC="http://schemas.xmlsoap.org/soap/encoding/" )"
              R"(xmlns:ns1="urn:U_KRX-IKRXCep"><SOAP-ENV:Body>)"
              R"(<ns1:ConsultaCep SOAP-ENV:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/">)"
              R"(<pHashAut xsi:type="xsd:string">)"
                  + hash.toStdString() + R"(</pHashAut><cep xsi:type="xsd:string">)"
                  + codigo.toStdString() + R"(</cep><pInfo xsi:type="xsd:string">)" + info
                  + R"(</pInfo></ns1:ConsultaCep></SOAP-ENV:Body></SOAP-ENV:Envelope>)");
    const QString usuario = sql(QStringLiteral("select session_user")).toString();
    const QString banco = sql(QStringLiteral("select current_database()")).toString();
    // The comparison above uses InformacaoSessao on both sides and would accept whatever it
    // returned. These checks pin the shape of the text itself, including the database name and the
    // session user at its end.
    EXPECT_TRUE(QString::fromStdString(info).startsWith(QStringLiteral("SR:")));
    EXPECT_TRUE(QString::fromStdString(info).contains(QStringLiteral(" CL:")));
    EXPECT_TRUE(QString::fromStdString(info).contains(QStringLiteral(" DB:") + banco
                                                      + QStringLiteral(" U:")));
    EXPECT_TRUE(QString::fromStdString(info).endsWith(QStringLiteral(" UC:") + usuario));
}

TEST_F(CepTest, AFoundCodeFillsTheAddressAndCompletesTheTables)
{
    // The first answer's city is new; the second's already exists and is reused.
    cep.responde({endereco("RUA NOVA"), endereco("RUA OUTRA"), endereco("RUA MAIS UMA")}, false);
    ASSERT_EQ(F->Consulta(comHifen()), 0);
    EXPECT_EQ(F->Dados.CEP, comHifen());
    EXPECT_EQ(F->Dados.Endereco, QStringLiteral("RUA NOVA"));
    EXPECT_EQ(F->Dados.Bairro, QStringLiteral("CENTRO"));
    EXPECT_EQ(F->Dados.UF, QStringLiteral("SP"));
    EXPECT_EQ(F->Dados.CodigoMunicipio, QStringLiteral("3509502"));
    const QString cidade = QStringLiteral("CAMPINAS ") + codigo;
    EXPECT_EQ(F->Dados.Municipio, cidade);
    const db::Result linhaCidade = DataBase().exec(
        QStringLiteral("select id_cidade, codigo, codigo_municipio_ibge from nuvra_fin.cidade "
                       "where uf = 'SP' and descricao = $1"),
        {cidade});
    ASSERT_EQ(linhaCidade.rowCount(), 1);
    // The new city's own key doubles as its codigo, so both columns must equal the number handed
    // back in Dados. They are compared as double, the type that IDCidade is read into in this
    // test.
    EXPECT_EQ(linhaCidade.value(0, 0).toDouble(), F->Dados.IDCidade);
    EXPECT_EQ(linhaCidade.value(0, 1).toDouble(), F->Dados.IDCidade);
    EXPECT_EQ(linhaCidade.value(0, 2).toInt(), 3509502);
    const db::Result linhaCep = DataBase().exec(
        QStringLiteral(
            "select logradouro, codigo_cidade, bairro from nuvra_fin.cep where cep = $1"),
        {comHifen()});
    ASSERT_EQ(linhaCep.rowCount(), 1) << "only the first answer is used";
    EXPECT_EQ(linhaCep.value(0, 0).toString(), QStringLiteral("RUA NOVA"));
    EXPECT_EQ(linhaCep.value(0, 1).toDouble(), F->Dados.IDCidade);

    // Again: the city is reused and the stored code keeps its street.
    const double idCidade = F->Dados.IDCidade;
    // Same code and city with another street: Dados follows the fresh answer, while the stored row
    // keeps the first street and the city is not inserted a second time.
    cep.responde({endereco("RUA TROCADA")});
    ASSERT_EQ(F->Consulta(comHifen()), 0);
    EXPECT_EQ(F->Dados.IDCidade, idCidade);
    EXPECT_EQ(F->Dados.Endereco, QStringLiteral("RUA TROCADA"));
    EXPECT_EQ(linhas(QStringLiteral("nuvra_fin.cidade"), QStringLiteral("descricao"), cidade), 1);
    EXPECT_EQ(sql(QStringLiteral("select logradouro from nuvra_fin.cep where cep = $1"),
                  {comHifen()})
                  .toString(),
              QStringLiteral("RUA NOVA"));
}

TEST_F(CepTest, FailuresGiveNineAndNothingFoundMinusOne)
{
    EnderecoCep semNumero = endereco("RUA A");
    // The third character is the letter O, not a zero, so the municipality code cannot be read as
    // a number.
    semNumero.cod_munic = "35O9502";
    struct Caso
    {
        const char *nome;
        std::vector<EnderecoCep> enderecos;
        std::string falha;
        bool portaFechada;
        int resultado;
    };
    // An empty list with no fault is a valid answer that found nothing and gives -1. In the
    // closed-port case an address is queued but cannot be reached, so the result must be 9 and not
    // the address.
    const Caso casos[] = {
        {"nada encontrado", {}, "", false, -1},
        {"falha do servico", {}, "Servidor indisponível", false, 9},
        {"porta fechada", {endereco("RUA A")}, "", true, 9},
        {"municipio nao numerico", {semNumero}, "", false, 9},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        if (c.falha.empty())
            cep.responde(c.enderecos);
        else
            cep.respondeFalha(c.falha);
        // Written again for every case, which also brings the fake's address back after a case
        // that pointed at a closed port.
        escreveConfiguracao(c.portaFechada
                                ? "http://127.0.0.1:" + std::to_string(FakeHttpServer::closedPort())
                                : cep.baseUrl());
        EXPECT_EQ(F->Consulta(comHifen()), c.resultado);
        // No case may leave a row in either table, not even the one whose answer held an address
        // with a bad municipality code. All cases share one code, so a row left behind would fail
        // the later ones too.
        EXPECT_EQ(linhas(QStringLiteral("nuvra_fin.cep"), QStringLiteral("cep"), comHifen()), 0);
        EXPECT_EQ(linhas(QStringLiteral("nuvra_fin.cidade"),
                         QStringLiteral("descricao"),
                         QStringLiteral("CAMPINAS ") + codigo),
                  0);
    }
}

TEST_F(CepTest, TheSearchWindowListsAddressesAndTakesTheChosenOne)
{
    m_dialogs.onModal(F->name(), [](QWidget *) { return ui::Result::Cancel; });
    EXPECT_EQ(F->Pesquisa(), -2);

    EnderecoCep segundo = endereco("RUA DOIS");
    cep.responde({endereco("RUA UM"), segundo});
    // The handler runs while Pesquisa waits on the window. It returns None because the click on
    // B_OK has already decided how the window closes.
    m_dialogs.onModal(F->name(), [this](QWidget *) {
        F->edtEnd->setText(QStringLiteral("RUA"));
        F->edtUf->setText(QStringLiteral("SP"));
        F->B_Localiza->Click();
        EXPECT_EQ(F->CDS->recordCount(), 2);
        // Moves to the second address, RUA DOIS. Both rows carry the same code, and Pesquisa looks
        // that code up again, so the first answer, RUA UM, ends up in Dados.
        F->CDS->last();
        EXPECT_EQ(F->CDS->fieldByName(QStringLiteral("Cep")).asString(), comHifen());
        EXPECT_EQ(F->CDS->fieldByName(QStringLiteral("Municipio")).asString(),
                  QStringLiteral("CAMPINAS ") + codigo);
        F->B_OK->Click();
        return ui::Result::None;
    });
    EXPECT_EQ(F->Pesquisa(), 0);
    EXPECT_EQ(F->Dados.Endereco, QStringLiteral("RUA UM")) << "Consulta of the chosen code";
    const auto recebidos = cep.recebidos();
    // One request for the search by street and state, then one for the lookup of the chosen code.
    ASSERT_EQ(recebidos.size(), 2u);
    EXPECT_EQ(recebidos[0].header("SOAPAction"), "\"urn:U_KRX-IKRXCep#ConsultaEndereco\"");
    EXPECT_NE(recebidos[0].body.find(R"(<limit xsi:type="xsd:int">30</limit>)"), std::string::npos);
    EXPECT_NE(recebidos[0].body.find(R"(<uf xsi:type="xsd:string">SP</uf>)"), std::string::npos);
}

TEST_F(CepTest, TheRegistryDialogOffersThePostalServiceAddress)
{
    const std::string bloco = BlocoSefaz("1",
                                         "1",
                                         "FRIGORIFICO",
                                         "<xLgr>RUA DO CADASTRO</xLgr><nro>10</nro>"
                                         "<xBairro>VILA</xBairro><xMun>CAMPINAS</xMun><CEP>"
                                             + codigo.toStdString() + "</CEP>");
    manager.responde(RetornoSefaz("111", "ok", {bloco}));
    cep.responde({endereco("RUA DO CORREIO")});
    auto *sefaz = ui::create<TF_SEFAZ>(nullptr);
    // Starts as true so that the later check passes only if the queued call really ran, and ran
    // while the button was disabled.
    bool prosseguirDuranteConsulta = true;
    m_dialogs.onModal(sefaz->name(), [&](QWidget *) {
        sefaz->cmbUF->setCurrentText(QStringLiteral("SP"));
        // Queued before the click, so it runs when events are next processed, which has to be
        // during the query that the click starts. A direct call would see the button before the
        // query began.
        QMetaObject::invokeMethod(
            sefaz,
            [&] { prosseguirDuranteConsulta = sefaz->cxButton1->isEnabled(); },
            Qt::QueuedConnection);
        sefaz->cxButton1->click();
        // isVisibleTo asks whether the panel would show if the window did, so the check does not
        // depend on the window being on screen.
        EXPECT_TRUE(sefaz->Panel1->isVisibleTo(sefaz));
        EXPECT_EQ(sefaz->R_endereco2->text(),
                  QStringLiteral("RUA DO CORREIO CENTRO CAMPINAS %1-SP").arg(codigo));
        EXPECT_EQ(sefaz->LProgresso->text(),
                  QStringLiteral("Escolha o endereço e clique em \"Confirmar\"."));
        sefaz->R_endereco2->setChecked(true);
        sefaz->b_confirmar->click();
        return ui::Result::None;
    });
    EXPECT_EQ(sefaz->ConsultaNovoCNPJ(0, cnpj), 0);
    EXPECT_FALSE(prosseguirDuranteConsulta);
    EXPECT_EQ(sefaz->XMLCadastro.Endereco, QStringLiteral("RUA DO CORREIO"));
    // The registry's block has number 10, but the postal answer has no number. Choosing the postal
    // address must therefore leave Numero empty and not mix the two sources.
    EXPECT_EQ(sefaz->XMLCadastro.Numero, QString());
    EXPECT_EQ(sefaz->XMLCadastro.Cidade, QStringLiteral("CAMPINAS ") + codigo);
    EXPECT_EQ(sefaz->edDocumento->text(), cnpj);

    // A code the service does not know: the registry's address only; result 3.
    novoCnpj();
    cep.responde({});
    m_dialogs.onModal(sefaz->name(), [&](QWidget *) {
        sefaz->cxButton1->click();
        EXPECT_FALSE(sefaz->R_endereco2->isEnabled());
        EXPECT_EQ(sefaz->R_endereco2->text(), QStringLiteral("CEP não encontrado!"));
        sefaz->b_confirmar->click();
        return ui::Result::None;
    });
    EXPECT_EQ(sefaz->ConsultaNovoCNPJ(0, cnpj), 3);
    EXPECT_EQ(sefaz->XMLCadastro.Endereco, QStringLiteral("RUA DO CADASTRO"));

    // No registry status: asked whether to try again; No closes with Cancel.
    novoCnpj();
    manager.responde("EspdManNFeException|Timeout;");
    // Answers are taken in order: the first click meets Yes and the window stays open, the second
    // meets No and it closes.
    m_dialogs.pushAnswer(ui::Result::Yes);
    m_dialogs.pushAnswer(ui::Result::No);
    m_dialogs.onModal(sefaz->name(), [&](QWidget *) {
        sefaz->cxButton1->click();
        EXPECT_TRUE(sefaz->isVisible()) << "Yes leaves the dialog open";
        sefaz->cxButton1->click();
        return ui::Result::None;
    });
    // Drops what the earlier dialogs recorded, so the count below covers this run alone: one
    // question for each of the two clicks.
    m_dialogs.clearRecords();
    EXPECT_EQ(sefaz->ConsultaNovoCNPJ(0, cnpj), 9);
    ASSERT_EQ(m_dialogs.messages().size(), 2);
    EXPECT_EQ(m_dialogs.messages()[0].text, QStringLiteral("Deseja efetuar nova consulta?"));
    EXPECT_EQ(sefaz->modalResult(), ui::Result::Cancel);
    delete sefaz;
}

TEST_F(CepTest, TheServiceDescriptionGivesThePortAddress)
{
    const std::string soap = cep.baseUrl() + "/WS/ConsultaCepWS.dll/soap/IKRXCep";
    const std::string wsdl
        = R"(<?xml version="1.0"?><definitions xmlns="http://schemas.xmlsoap.org/wsdl/" )"
          R"(xmlns:soap="http://schemas.xmlsoap.org/wsdl/soap/" name="IKRXCepservice">)"
          R"(<service name="Outro"><port name="IKRXCepPort"><soap:address location="http://x/"/>)"
          R"(</port></service><service name="IKRXCepservice"><port name="IKRXCepPort">)"
          R"(<soap:address location=")"
          + soap + R"("/></port></service></definitions>)";
    cep.descricao(wsdl);
    cep.responde({endereco("RUA A")});
    const CepStructArray r = GetIKRXCep(true)->ConsultaCep(hash.toStdString(),
                                                           codigo.toStdString(),
                                                           "info");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0]->Fendereco, "RUA A");
    EXPECT_EQ(cep.recebidos().back().path, "/WS/ConsultaCepWS.dll/soap/IKRXCep");

    // substr(21) cuts off the XML declaration, which is 21 characters long and may stand only at
    // the very start; the new text brings its own. The rest is the description accepted above, so
    // the document type declaration is what causes the refusal.
    cep.descricao(R"(<?xml version="1.0"?><!DOCTYPE d [<!ENTITY e "x">]>)" + wsdl.substr(21));
    EXPECT_THROW(GetIKRXCep(true), erp::Error);
    // A service without a port gives no address, and that has to raise an error instead of falling
    // back to some other address.
    cep.descricao(R"(<definitions><service name="IKRXCepservice"/></definitions>)");
    EXPECT_THROW(GetIKRXCep(true), erp::Error);
}

} // namespace
} // namespace erp::test
