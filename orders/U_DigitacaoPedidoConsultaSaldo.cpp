#include "orders/U_DigitacaoPedidoConsultaSaldo.h"

#include "core/Error.h"
#include "core/Value.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "frame/Rotinas.h"
#include "frame/U_Datamodule_Library.h"
#include "orders/U_DigitacaoPedido.h"
#include "ui/Grid.h"

#include <QDateEdit>

using erp::Value;
using erp::db::Query;

TF_DigitacaoPedidoConsultaSaldo *F_DigitacaoPedidoConsultaSaldo = nullptr;

namespace {

// The day's availability of the company's products, allocated to one region or one team:
// `alocacao` joins the allocation (alias DA) and names its group column.
QString textoSaldo(const QString &grupo, const QString &alocacao, const QString &filtro)
{
    return QStringLiteral(
               "SELECT /*PRG# 0263*/ CAST(session_user AS varchar) AS USUARIO, DV.DATA, %1, "
               "substr(to_char(P.CODIGO_PRODUTO, 'FM000000') || '-' || substr(P.DESCRICAO, 1, "
               "200), "
               "1, 210) AS DESCRICAO_PRODUTO, "
               "COALESCE(DA.QUANTIDADE_INICIAL, 0) + COALESCE(DA.QUANTIDADE_REALOCADA, 0) AS "
               "ESTOQUE, "
               "COALESCE(DA.VENDIDO, 0) AS VENDIDOS, "
               "COALESCE(DA.QUANTIDADE_INICIAL, 0) + COALESCE(DA.QUANTIDADE_REALOCADA, 0) "
               "- COALESCE(DA.VENDIDO, 0) AS DISPONIVEL "
               "FROM NUVRA_VEN.DISPONIBILIDADE_VENDA DV "
               "JOIN NUVRA_VEN.DISPONIBILIDADE_PRODUTO DP "
               "ON DP.ID_DISPONIBILIDADE_VENDA = DV.ID_DISPONIBILIDADE_VENDA "
               "JOIN NUVRA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = DP.SEQUENCIAL_PRODUTO %2 "
               "WHERE DV.CODIGO_EMPRESA = :CODIGO_EMPRESA AND DV.DATA = :DATA %3 "
               "AND DA.QUANTIDADE_INICIAL > 0 ORDER BY P.DESCRICAO")
        .arg(grupo, alocacao, filtro);
}

Query *consultaSaldo(QObject *dono, const QString &nome, const QString &texto)
{
    auto *q = new Query(&DataBase(), dono);
    q->setObjectName(nome);
    q->setSql({texto});
    return q;
}

} // namespace

TF_DigitacaoPedidoConsultaSaldo::TF_DigitacaoPedidoConsultaSaldo(QObject *owner)
    : TF_Single_Form5(owner)
{
    setName(QStringLiteral("F_DigitacaoPedidoConsultaSaldo"));
    setCaption(QStringLiteral("Consulta Saldo Estoque"));
    SpeedButton1 = new erp::forms::SpeedButton(ToolBar1,
                                               QStringLiteral("SpeedButton1"),
                                               QStringLiteral("&Imprime"),
                                               QString());
    erp::forms::MoveParaFimDaBarra(B_Sair);

    Q_ConsultaEstoqueR = consultaSaldo(
        this,
        QStringLiteral("Q_ConsultaEstoqueR"),
        textoSaldo(QStringLiteral("to_char(RV.SEQUENCIAL_REGIAO_VENDA, 'FM000') || ' - ' || "
                                  "RV.NOME AS REGIAO_VENDA"),
                   QStringLiteral(
                       "JOIN NUVRA_VEN.DISPONIBILIDADE_REGIAO DA "
                       "ON DA.ID_DISPONIBILIDADE_PRODUTO = DP.ID_DISPONIBILIDADE_PRODUTO "
                       "JOIN NUVRA_FIN.REGIAO_VENDA RV "
                       "ON RV.SEQUENCIAL_REGIAO_VENDA = DA.SEQUENCIAL_REGIAO_VENDA"),
                   QStringLiteral("AND DA.SEQUENCIAL_REGIAO_VENDA = :REGIAO_VENDA")));
    Q_ConsultaEstoqueE = consultaSaldo(
        this,
        QStringLiteral("Q_ConsultaEstoqueE"),
        textoSaldo(QStringLiteral(
                       "EV.CODIGO_EQUIPE_VENDA || ' - ' || EV.DESCRICAO AS EQUIPE_VENDA"),
                   QStringLiteral(
                       "JOIN NUVRA_VEN.DISPONIBILIDADE_EQUIPE_VENDA DA "
                       "ON DA.ID_DISPONIBILIDADE_PRODUTO = DP.ID_DISPONIBILIDADE_PRODUTO "
                       "JOIN NUVRA_VEN.EQUIPE_VENDA EV "
                       "ON EV.ID_EQUIPE_VENDA = DA.ID_EQUIPE_VENDA"),
                   QStringLiteral(
                       "AND EV.CODIGO_EQUIPE_VENDA = CAST(:CODIGO_EQUIPE_VENDA AS numeric)")));

    DBGrid1 = new erp::ui::Grid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setReadOnly(true);
    DBGrid1->addColumn(QStringLiteral("DESCRICAO_PRODUTO"),
                       QStringLiteral("Descrição Produto"),
                       360);
    DBGrid1->addColumn(QStringLiteral("ESTOQUE"), QStringLiteral("Alocado "), 90);
    DBGrid1->addColumn(QStringLiteral("VENDIDOS"), QStringLiteral("Vendidos"), 90);
    DBGrid1->addColumn(QStringLiteral("DISPONIVEL"), QStringLiteral("Saldo p/ Venda"), 100)
        ->setBackground(QColor(190, 222, 222));
    Cliente->addWidget(DBGrid1, 1);

    onShow = [this] { FormShow(); };
    SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
}

void TF_DigitacaoPedidoConsultaSaldo::FormShow()
{
    TF_Single_Form5::FormShow();
    TF_DigitacaoPedido &lista = *F_DigitacaoPedido;
    const Value empresa = lista.Q_Empresa->isActive() && !lista.Q_Empresa->isEmpty()
                              ? lista.Q_Empresa->fieldByName(QStringLiteral("CODIGO_EMPRESA")).value()
                              : Value();
    vFiltro_digitacao_pedido = BuscaValorChave(QStringLiteral("NUVRA_VEN.PARAMETROS"),
                                               QStringLiteral("FILTRO_DIGITACAO_PEDIDO"),
                                               QStringLiteral("CODIGO_EMPRESA"),
                                               QString(),
                                               empresa)
                                   .toString();
    const Value dia(lista.Data->date().startOfDay());
    Query *consulta = nullptr;
    if (vFiltro_digitacao_pedido == QStringLiteral("R")) {
        const QString regiao = lista.RegVenda();
        bool ok = false;
        const qint64 numero = regiao.toLongLong(&ok);
        if (!ok)
            throw erp::Error(QStringLiteral("'%1' não é um valor inteiro válido").arg(regiao));
        consulta = Q_ConsultaEstoqueR;
        consulta->close();
        consulta->setParam(QStringLiteral("REGIAO_VENDA"), Value(numero));
    } else if (vFiltro_digitacao_pedido == QStringLiteral("E")) {
        consulta = Q_ConsultaEstoqueE;
        consulta->close();
        consulta->setParam(QStringLiteral("CODIGO_EQUIPE_VENDA"), Value(lista.EqpVenda().trimmed()));
    } else {
        return;
    }
    consulta->setParam(QStringLiteral("CODIGO_EMPRESA"), empresa);
    consulta->setParam(QStringLiteral("DATA"), dia);
    consulta->open();
    DBGrid1->setDataSet(consulta);
}

void TF_DigitacaoPedidoConsultaSaldo::SpeedButton1Click() {}
