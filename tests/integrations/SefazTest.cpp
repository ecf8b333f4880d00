#include "IntegracoesTest.h"

#include "integrations/U_SEFAZ.h"

#include "support/TestCertificates.h"

#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QTemporaryDir>

namespace erp::test {
namespace {

class SefazTest : public IntegracoesTest
{
protected:
    void SetUp() override
    {
        IntegracoesTest::SetUp();
        F = ui::create<TF_SEFAZ>(nullptr);
        F->IdHTTP1ReadTimeout = 3000;
    }
    void TearDown() override
    {
        delete F;
        IntegracoesTest::TearDown();
    }

    int consulta(const QString &uf = QStringLiteral("SP")) { return F->ConsultaCNPJ(0, cnpj, uf); }
    /// The requests the manager received with a password.
    int pedidosComSenha() const
    {
        int n = 0;
        for (const auto &r : manager.recebidos())
            n += r.headers.count("Authorization") > 0 ? 1 : 0;
        return n;
    }

    TF_SEFAZ *F = nullptr;
};

TEST_F(SefazTest, CachedRepliesServeForOneDayWhenTheyCarryAStatus)
{
    const std::string ativo = RetornoSefaz("111",
                                           "Consulta cadastro com uma ocorrência",
                                           {BlocoSefaz("111", "1", "CACHE")});
    const std::string inativo = RetornoSefaz("111",
                                             "Consulta cadastro com uma ocorrência",
                                             {BlocoSefaz("111", "2", "NOVO")});
    struct Caso
    {
        const char *nome;
        int horas;
        std::string guardado;
        int pedidos;
        int resultado;
    };
    const Caso casos[] = {
        {"23 horas", 23, ativo, 0, 0},
        {"25 horas", 25, ativo, 1, 1},
        {"sem cStat", 1, "EspdManNFeException|Timeout;", 1, 1},
    };
    manager.responde(inativo);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        novoCnpj();
        const int antes = manager.pedidos();
        sql(QStringLiteral("insert into nuvra.cache_cadastro (cnpj, uf, xml, data) "
                           "values ($1, 'SP', $2, localtimestamp(0) - make_interval(hours => $3))"),
            {cnpj, QString::fromStdString(c.guardado), c.horas});
        EXPECT_EQ(consulta(), c.resultado);
        EXPECT_EQ(manager.pedidos() - antes, c.pedidos);
        if (c.pedidos > 0) {
            // The fresh reply replaced this CNPJ's row.
            EXPECT_EQ(sql(QStringLiteral("select string_agg(xml, '|') from nuvra.cache_cadastro "
                                         "where cnpj = $1 and uf = 'SP'"),
                          {cnpj})
                          .toString(),
                      QString::fromStdString(inativo));
        }
    }
}

TEST_F(SefazTest, RepliesUpTo4000CharactersAreCached)
{
    for (const int tamanho : {4000, 4001}) {
        SCOPED_TRACE(tamanho);
        novoCnpj();
        const std::string semNome = RetornoSefaz("111", "ok", {BlocoSefaz("1", "1", "")});
        const std::string xml
            = RetornoSefaz("111",
                           "ok",
                           {BlocoSefaz("1", "1", std::string(tamanho - semNome.size(), 'N'))});
        ASSERT_EQ(int(xml.size()), tamanho);
        manager.responde(xml);
        EXPECT_EQ(consulta(), 0);
        EXPECT_EQ(F->XMLCadastro.XML.size(), tamanho);
        EXPECT_EQ(linhasCache(), tamanho == 4000 ? 1 : 0);
    }
}

TEST_F(SefazTest, TheBaseAddressAddsHttpsToAHostWithoutScheme)
{
    manager.responde(RetornoSefaz("111", "ok", {BlocoSefaz("1", "1", "X")}));
    struct Caso
    {
        const char *host;
        int resultado;
    };
    // The manager's password goes with every request: a bare host is reached over TLS, which
    // the plain fake cannot speak, and a host with its own scheme keeps it.
    const Caso casos[] = {{"127.0.0.1", 9},
                          {"  127.0.0.1 ", 9},
                          {"http://127.0.0.1", 0},
                          {"https://127.0.0.1", 9}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.host);
        novoCnpj();
        const int antes = pedidosComSenha();
        sql(QStringLiteral(
                "update nuvra_nfe.parametros set edoc_host = $1 where codigo_empresa = $2"),
            {QString::fromLatin1(c.host), empresa});
        EXPECT_EQ(consulta(), c.resultado);
        EXPECT_EQ(pedidosComSenha() > antes, c.resultado == 0);
        EXPECT_FALSE(F->XMLCadastro.MotivoRetorno.contains(senha));
    }
}

TEST_F(SefazTest, APasswordInTheManagersAddressReachesNoReason)
{
    const QString fechada = QString::number(FakeHttpServer::closedPort());
    const QString aberta = QString::number(manager.porta());
    struct Caso
    {
        const char *nome;
        QString host;
        QString porta;
        int status;
        int atrasoMs;
    };
    const Caso casos[] = {
        {"endereço inválido", QStringLiteral("http://edoc:s3nh4-host@[::1"), aberta, 200, 0},
        {"recusada", QStringLiteral("http://edoc:s3nh4-host@127.0.0.1"), fechada, 200, 0},
        {"TLS", QStringLiteral("https://edoc:s3nh4-host@127.0.0.1"), aberta, 200, 0},
        {"sem esquema, TLS", QStringLiteral("edoc:s3nh4-host@127.0.0.1"), aberta, 200, 0},
        {"tempo esgotado", QStringLiteral("http://edoc:s3nh4-host@127.0.0.1"), aberta, 200, 1500},
        {"HTTP 500", QStringLiteral("http://edoc:s3nh4-host@127.0.0.1"), aberta, 500, 0},
    };
    F->IdHTTP1ReadTimeout = 300;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        novoCnpj();
        manager.responde(RetornoSefaz("111", "ok", {BlocoSefaz("1", "1", "X")}),
                         c.status,
                         std::chrono::milliseconds(c.atrasoMs));
        sql(QStringLiteral("update nuvra_nfe.parametros set edoc_host = $1, edoc_porta = $2 "
                           "where codigo_empresa = $3"),
            {c.host, c.porta, empresa});
        EXPECT_EQ(consulta(), 9);
        EXPECT_FALSE(F->XMLCadastro.MotivoRetorno.contains(QStringLiteral("s3nh")))
            << F->XMLCadastro.MotivoRetorno.toStdString();
        EXPECT_FALSE(F->LProgresso->text().contains(QStringLiteral("s3nh")));
        EXPECT_EQ(linhasCache(), 0);
    }
}

TEST_F(SefazTest, TheQueryCarriesEveryValueEncoded)
{
    manager.responde(RetornoSefaz("111", "ok", {BlocoSefaz("1", "1", "X")}));
    cnpj = QStringLiteral("1122&UF=RJ #");
    EXPECT_EQ(consulta(QStringLiteral("SP")), 0);
    const auto recebidos = manager.recebidos();
    ASSERT_EQ(recebidos.size(), 1u);
    EXPECT_EQ(recebidos[0].query.count("UF"), 1u);
    EXPECT_EQ(recebidos[0].query.find("UF")->second, "SP");
    EXPECT_EQ(recebidos[0].query.find("CNPJConsCad")->second, "1122&UF=RJ #");
}

TEST_F(SefazTest, Status111ReadsTheBlock)
{
    const std::string ender
        = "<xLgr>AV. PAULISTA &amp; ALAMEDA</xLgr><nro>1000</nro>"
          "<xCpl>SALA &#49;</xCpl><xBairro>BELA VISTA</xBairro>"
          "<cMun>3550308</cMun><xMun>S&Atilde;O PAULO</xMun><CEP>01310100</CEP>";
    for (const char *cSit : {"1", "2"}) {
        SCOPED_TRACE(cSit);
        novoCnpj();
        manager.responde(RetornoSefaz("111",
                                      "Consulta cadastro com uma ocorrência",
                                      {BlocoSefaz("123456789",
                                                  cSit,
                                                  "FRIGOR&Iacute;FICO &amp; CIA",
                                                  ender,
                                                  "<xFant>BOI BOM</xFant>")}));
        EXPECT_EQ(consulta(), cSit == std::string("1") ? 0 : 1);
        const TXMLCadastro &c = F->XMLCadastro;
        EXPECT_EQ(c.SituacaoRetorno, QStringLiteral("111"));
        EXPECT_EQ(c.MotivoRetorno, QStringLiteral("Consulta cadastro com uma ocorrência"));
        EXPECT_EQ(c.SituacaoCadastro, QString::fromLatin1(cSit));
        EXPECT_EQ(c.Nome, QStringLiteral("FRIGORÍFICO & CIA"));
        EXPECT_EQ(c.Fantasia, QStringLiteral("BOI BOM"));
        EXPECT_EQ(c.IE, QStringLiteral("123456789"));
        EXPECT_EQ(c.Endereco, QStringLiteral("AV. PAULISTA & ALAMEDA, SALA 1"));
        EXPECT_EQ(c.Cidade, QStringLiteral("SÃO PAULO"));
        EXPECT_EQ(c.CEP, QStringLiteral("01310-100"));
        EXPECT_EQ(c.RegimeApuracao, QStringLiteral("NORMAL"));
        EXPECT_EQ(c.CNAE, QStringLiteral("1011201"));
        EXPECT_EQ(F->L_cep->text(), QStringLiteral("01310-100"));
        EXPECT_EQ(F->R_endereco1->text(),
                  QStringLiteral("AV. PAULISTA & ALAMEDA, SALA 1 1000 BELA VISTA SÃO PAULO-SP"));
        EXPECT_EQ(F->LProgresso->text(),
                  QStringLiteral("Retorno: 111 - Consulta cadastro com uma ocorrência"));
    }
}

TEST_F(SefazTest, Status112WalksTheBlocks)
{
    const qint64 cliente = novoCliente(QStringLiteral("J"), QStringLiteral("SP"));
    sql(QStringLiteral("update nuvra_fin.cliente set inscricao_estadual = '111.222.333.444' "
                       "where codigo_cliente = $1"),
        {cliente});
    const std::string ender = "<xLgr>RUA B</xLgr><nro>2</nro><xBairro>CENTRO</xBairro>"
                              "<xMun>CAMPINAS</xMun><CEP>13010000</CEP>";
    struct Caso
    {
        const char *nome;
        std::vector<std::string> blocos;
        int resultado;
        const char *ie;
        const char *fantasia;
    };
    const Caso casos[] = {
        {"o do cliente para",
         {BlocoSefaz("999", "2", "A", ender),
          BlocoSefaz("111222333444", "2", "B", ender),
          BlocoSefaz("555", "1", "C", ender)},
         1,
         "111222333444",
         ""},
        {"o primeiro ativo para",
         {BlocoSefaz("999", "2", "A", ender, "<xFant>FANTASIA A</xFant>"),
          BlocoSefaz("555", "1", "C", ender)},
         0,
         "555",
         ""},
        {"nenhum para", {BlocoSefaz("999", "2", "A"), BlocoSefaz("888", "2", "B")}, 1, "888", ""},
        {"sem bloco", {}, 9, "", ""},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        novoCnpj();
        sql(QStringLiteral("update nuvra_fin.cliente set cgc = $1 where codigo_cliente = $2"),
            {cnpj, cliente});
        manager.responde(
            RetornoSefaz("112", "Consulta cadastro com mais de uma ocorrência", c.blocos));
        EXPECT_EQ(consulta(), c.resultado);
        EXPECT_EQ(F->XMLCadastro.IE, QString::fromLatin1(c.ie));
        EXPECT_EQ(F->XMLCadastro.Fantasia, QString::fromLatin1(c.fantasia));
        EXPECT_EQ(F->XMLCadastro.SituacaoRetorno, QStringLiteral("112"));
    }
}

TEST_F(SefazTest, TheCityComesFromItsCodeWhenTheNameIsMissing)
{
    const qint64 cidade = uniqueKey(conn());
    sql(QStringLiteral("insert into nuvra_fin.cidade (id_cidade, codigo, descricao, uf, "
                       "codigo_municipio_ibge) values ($1, $1, 'RIBEIRAO PRETO', 'SP', 3543402)"),
        {cidade});
    struct Caso
    {
        const char *nome;
        const char *uf;
        const char *cMun;
        const char *cidade;
    };
    const Caso casos[] = {
        {"pelo codigo", "SP", "3543402", "RIBEIRAO PRETO"},
        {"outra UF", "MG", "3543402", ""},
        {"UF hostil", "SP' OR '1'='1", "3543402", ""},
        {"codigo nao numerico", "SP", "3543402 OR 1=1", ""},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        novoCnpj();
        std::string bloco = BlocoSefaz("1",
                                       "1",
                                       "X",
                                       std::string("<xLgr>R</xLgr><cMun>") + c.cMun
                                           + "</cMun><xMun>-</xMun><CEP>14000000</CEP>");
        bloco.replace(bloco.find("<UF>SP</UF>"), 11, std::string("<UF>") + c.uf + "</UF>");
        manager.responde(RetornoSefaz("111", "ok", {bloco}));
        EXPECT_EQ(consulta(), 0);
        EXPECT_EQ(F->XMLCadastro.Cidade, QString::fromUtf8(c.cidade));
    }
}

TEST_F(SefazTest, FailuresGiveNineAndAreNotCached)
{
    struct Caso
    {
        const char *nome;
        std::string corpo;
        int status;
        int atrasoMs;
        int resultado;
        const char *motivo; // nullptr: any text
        int cache;
    };
    const Caso casos[] = {
        {"erro do gerenciador", "EspdManNFeException|Timeout;", 200, 0, 9, "Timeout", 0},
        {"erro com cStat",
         "<cStat>999</cStat>java.lang.EXCEPTION|falha;",
         200,
         0,
         9,
         "<cStat>999</cStat>java.lang.falha",
         0},
        {"HTTP 500", "erro interno", 500, 0, 9, nullptr, 0},
        {"lento", RetornoSefaz("111", "ok", {BlocoSefaz("1", "1", "X")}), 200, 1500, 9, nullptr, 0},
        {"sem cStat", "<html>manutenção</html>", 200, 0, 9, "", 0},
        {"outra resposta da Sefaz",
         RetornoSefaz("259", "Rejeição: CNPJ da consulta não cadastrado"),
         200,
         0,
         -1,
         "Rejeição: CNPJ da consulta não cadastrado",
         1},
    };
    F->IdHTTP1ReadTimeout = 300;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        novoCnpj();
        manager.responde(c.corpo, c.status, std::chrono::milliseconds(c.atrasoMs));
        EXPECT_EQ(consulta(), c.resultado);
        if (c.motivo) {
            EXPECT_EQ(F->XMLCadastro.MotivoRetorno, QString::fromUtf8(c.motivo));
        } else {
            EXPECT_FALSE(F->XMLCadastro.MotivoRetorno.isEmpty());
        }
        EXPECT_FALSE(F->XMLCadastro.MotivoRetorno.contains(senha));
        EXPECT_EQ(linhasCache(), c.cache);
        if (c.resultado == 9) {
            EXPECT_TRUE(F->XMLCadastro.SituacaoRetorno.isEmpty());
        }
    }
}

// The manager's time-out is one of silence: a reply that keeps coming is read to its end however
// long it takes as a whole, while one that stops for longer than the time-out is given up.
TEST_F(SefazTest, TheTimeOutIsOfSilenceNotOfTheWholeReply)
{
    struct Caso
    {
        const char *nome;
        int pedacos;
        int pausaMs;
        int resultado;
    };
    const Caso casos[] = {
        {"aos poucos, 2,5 s ao todo", 25, 100, 0},
        {"parado por 3 s", 2, 3000, 9},
    };
    F->IdHTTP1ReadTimeout = 1000;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        novoCnpj();
        manager.respondeAosPoucos(RetornoSefaz("111", "ok", {BlocoSefaz("1", "1", "X")}),
                                  c.pedacos,
                                  std::chrono::milliseconds(c.pausaMs));
        EXPECT_EQ(consulta(), c.resultado) << F->XMLCadastro.MotivoRetorno.toStdString();
        EXPECT_EQ(linhasCache(), c.resultado == 9 ? 0 : 1);
    }
}

TEST_F(SefazTest, NoSettingsOrNoServerGiveNine)
{
    sql(QStringLiteral("update nuvra_nfe.parametros set edoc_porta = $1 where codigo_empresa = $2"),
        {FakeHttpServer::closedPort(), empresa});
    EXPECT_EQ(consulta(), 9);
    EXPECT_FALSE(F->XMLCadastro.MotivoRetorno.isEmpty());
    EXPECT_FALSE(F->XMLCadastro.MotivoRetorno.contains(senha));

    sql(QStringLiteral("delete from nuvra_nfe.parametros where codigo_empresa = $1"), {empresa});
    EXPECT_EQ(consulta(), 9);
    EXPECT_EQ(F->XMLCadastro.MotivoRetorno,
              QStringLiteral("Parametros NFE não configurado para a empresa"));
    EXPECT_EQ(F->LProgresso->text(),
              QStringLiteral("Retorno:  - Parametros NFE não configurado para a empresa"));
    EXPECT_EQ(manager.pedidos(), 0);
    EXPECT_EQ(linhasCache(), 0);
}

TEST_F(SefazTest, AnHttpsManagerIsTrustedOnlyThroughTheInstallationsCAs)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const TestCertificates certificados = TestCertificates::create(pasta.path().toStdString());
    const QString ini = pasta.filePath(QStringLiteral("nuvra.ini"));
    QFile arquivo(ini);
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write("[http]\nca_file=" + QByteArray::fromStdString(certificados.caFile) + "\n");
    arquivo.close();
    const QByteArray configAnterior = qgetenv("NUVRA_CONFIG");
    qputenv("NUVRA_CONFIG", QFile::encodeName(ini));

    struct Caso
    {
        const char *nome;
        std::string certificado;
        std::string chave;
        bool confiaNaCA;
        int resultado;
    };
    const Caso casos[] = {
        {"CA da instalacao", certificados.serverCert, certificados.serverKey, true, 0},
        {"sem a CA", certificados.serverCert, certificados.serverKey, false, 9},
        {"CA desconhecida", certificados.strangerCert, certificados.strangerKey, true, 9},
        {"outro nome", certificados.wrongNameCert, certificados.wrongNameKey, true, 9},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        FakeManager https({"edoc",
                           senha.toStdString(),
                           grupo.toStdString(),
                           cgcEmpresa.toStdString()},
                          c.certificado,
                          c.chave);
        https.responde(RetornoSefaz("111", "ok", {BlocoSefaz("1", "1", "X")}));
        sql(QStringLiteral("update nuvra_nfe.parametros set edoc_host = 'https://127.0.0.1', "
                           "edoc_porta = $1 where codigo_empresa = $2"),
            {https.porta(), empresa});
        if (c.confiaNaCA)
            qputenv("NUVRA_CONFIG", QFile::encodeName(ini));
        else
            qputenv("NUVRA_CONFIG", QFile::encodeName(pasta.filePath(QStringLiteral("nenhum.ini"))));
        novoCnpj();
        EXPECT_EQ(consulta(), c.resultado);
        EXPECT_EQ(https.pedidos() > 0, c.resultado == 0);
    }
    if (configAnterior.isNull())
        qunsetenv("NUVRA_CONFIG");
    else
        qputenv("NUVRA_CONFIG", configAnterior);
}

TEST(SefazTexto, GetValueTagIsAPlainTextSearch)
{
    struct Caso
    {
        const char *tag;
        const char *xml;
        const char *valor;
    };
    const Caso casos[] = {
        {"a", "<r><a>1</a><a>2</a></r>", "1"},
        {"a", "<r><a x=\"1\">1</a></r>", ""},
        {"a", "<r><n:a>1</n:a></r>", ""},
        {"a", "<r><a>1</r>", ""},
        {"a", "<r><a></a></r>", ""},
        {"b", "<r><a>1</a></r>", ""},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.xml);
        EXPECT_EQ(TF_SEFAZ::GetValueTag(QString::fromLatin1(c.tag), QString::fromLatin1(c.xml)),
                  QString::fromLatin1(c.valor));
    }
    EXPECT_TRUE(TF_SEFAZ::FindString(QStringLiteral("EXCEPTION"), QStringLiteral("xEXCEPTIONx")));
    EXPECT_FALSE(TF_SEFAZ::FindString(QStringLiteral("EXCEPTION"), QStringLiteral("Exception")));
}

} // namespace
} // namespace erp::test
