// The order list's registry status checks of a customer: the taxpayer registry's answer turned into
// the order's registry letter, kept as a customer occurrence and, for a customer reported not
// active, as a block in his history.

#include "orders/U_DigitacaoPedido.h"

#include "db/Database.h"
#include "db/Query.h"
#include "frame/U_Datamodule_Library.h"
#include "integrations/U_SEFAZ.h"
#include "orders/U_DigitacaoPedidoDetalhe.h"

#include <QFrame>

#include <QDate>

using erp::Value;
using erp::db::Query;

namespace {

// Registry answers of the lookup (see TF_SEFAZ::ConsultaCNPJ).
constexpr int SefazAtivo = 0;
constexpr int SefazInativo = 1;
constexpr int SefazOutraSituacao = 2;
constexpr int SefazOutraResposta = -1;

} // namespace

QString TF_DigitacaoPedido::ConsultaSituacaoSefazCliente(double cliente, double empresa)
{
    Query q(&DataBase());
    q.setSql({QStringLiteral("SELECT CGC, UF, TIPO_PESSOA FROM NUVRA_FIN.CLIENTE"),
              QStringLiteral(" WHERE CODIGO_CLIENTE = :CODIGO_CLIENTE")});
    q.setParam(QStringLiteral("CODIGO_CLIENTE"), Value(cliente));
    q.open();
    // Only a legal entity is in the taxpayer registry; anyone else (or no one) is enabled as is.
    if (q.isEmpty()
        || q.fieldByName(QStringLiteral("TIPO_PESSOA")).asString() != QStringLiteral("J"))
        return QStringLiteral("H");
    const QString cgc = q.fieldByName(QStringLiteral("CGC")).asString();
    const QString uf = q.fieldByName(QStringLiteral("UF")).asString();
    q.close();
    try {
        if (F_SEFAZ == nullptr)
            return QStringLiteral("N");
        const int resposta = F_SEFAZ->ConsultaCNPJ(empresa, cgc, uf);
        const bool respondida = resposta == SefazAtivo || resposta == SefazInativo
                                || resposta == SefazOutraSituacao || resposta == SefazOutraResposta;
        if (!respondida)
            return QStringLiteral("N");
        const QString xml = F_SEFAZ->XMLCadastro.XML;
        // Both rows or neither: inside a save they go under a savepoint of its transaction, so a
        // failed write neither survives nor spoils the save.
        DataBase().transact([&] {
            DataBase().exec(
                QStringLiteral(
                    "INSERT INTO NUVRA_FIN.OCORRENCIA_CLIENTE (SEQUENCIAL_OCORRENCIA_CLIENTE, "
                    "CODIGO_CLIENTE, DATA, TIPO_CONSULTA, TIPO_OCORRENCIA, HISTORICO, "
                    "DATA_CRIACAO, USUARIO, NOME_ARQUIVO, ARQUIVO) VALUES "
                    "(nextval('nuvra_fin.sq_ocorrencia_cliente'), $1, localtimestamp(0), 'Z', 0, "
                    "$2, localtimestamp(0), CAST(session_user AS varchar), $3, $4)"),
                {Value(cliente),
                 Value(QStringLiteral("Consulta Automática Sefaz")),
                 Value(cgc + QDate::currentDate().toString(QStringLiteral("ddMMyyyy"))
                       + QStringLiteral(".xml")),
                 Value(xml)});
            if (resposta == SefazInativo)
                DataBase().exec(
                    QStringLiteral(
                        "INSERT INTO NUVRA_FIN.HISTORICO_BLOQUEIO_CLIENTE (ID_HISTORICO_BLOQUEIO, "
                        "DATA, MOTIVO, TIPO, CODIGO_CLIENTE, USUARIO, TIPO_MOTIVO) VALUES "
                        "(nextval('nuvra_fin.sq_historico_bloqueio_cliente'), localtimestamp(0), "
                        "$1, 'B', $2, CAST(session_user AS varchar), 7)"),
                    {Value(QStringLiteral("NEGATIVADO - INATIVO NA SEFAZ")), Value(cliente)});
        });
        return resposta == SefazInativo ? QStringLiteral("B") : QStringLiteral("H");
    } catch (...) {
        // A registry failure never stops a save: the save validation decides what "N" means.
        return QStringLiteral("N");
    }
}

void TF_DigitacaoPedido::ConsultaClienteNotaRemessaSituacaoSEFAZ()
{
    erp::db::Query &c = *MainTable;
    auto grava = [&c](const Value &letra) {
        if (c.state() != erp::db::DataSetState::Edit && c.state() != erp::db::DataSetState::Insert)
            c.edit();
        c.fieldByName(QStringLiteral("SITUACAO_SEFAZ_REMESSA")).setValue(letra);
    };
    auto painel = [](bool visivel) {
        if (F_DigitacaoPedidoDetalhe != nullptr)
            F_DigitacaoPedidoDetalhe->tabRemessaContaOrdemPanelSituacaoSEFAZ->setVisible(visivel);
    };
    const Value remessa = c.fieldByName(QStringLiteral("CODIGO_CLIENTE_REMESSA")).value();
    const Value categoria = c.fieldByName(QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO")).value();
    if (remessa.toDouble() <= 0 || categoria.toDouble() <= 0) {
        grava(Value());
        painel(false);
        return;
    }
    Query q(&DataBase());
    q.setSql({QStringLiteral("SELECT COALESCE(GERAR_NOTA_REMESSA,0) GERAR_NOTA_REMESSA "),
              QStringLiteral("  FROM NUVRA_VEN.CATEGORIA_PEDIDO"),
              QStringLiteral(" WHERE SEQUENCIAL_CATEGORIA_PEDIDO = :SEQUENCIAL_CATEGORIA_PEDIDO")});
    q.setParam(QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO"), categoria);
    q.open();
    const bool geraRemessa = !q.isEmpty() && q.field(0).asInteger() == 1;
    if (geraRemessa && F_DigitacaoPedidoDetalhe != nullptr
        && F_DigitacaoPedidoDetalhe->ativaConsultaSEFAZ(categoria.toDouble()))
        grava(Value(
            ConsultaSituacaoSefazCliente(remessa.toDouble(), EmpresaSelecionada().toDouble())));
    else
        grava(Value());
    if (F_DigitacaoPedidoDetalhe != nullptr) {
        Query b(&DataBase());
        b.setSql(
            {QStringLiteral("select * from NUVRA_fin.historico_bloqueio_cliente t "),
             QStringLiteral(" where t.tipo_motivo = 7 and t.codigo_cliente = :codigo_cliente")});
        b.setParam(QStringLiteral("codigo_cliente"), remessa);
        b.open();
        painel(!b.isEmpty());
    }
}
