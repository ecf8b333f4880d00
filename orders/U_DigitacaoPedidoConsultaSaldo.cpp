/*
 * Shows one day's product balance (allocated, sold, still for sale) for the sales region or the
 * sales team chosen in the order list, and prints it. The constructor prepares a query and a
 * report for each of the two variants, but reads no data. When the dialog is shown, the company's
 * FILTRO_DIGITACAO_PEDIDO picks the variant, whose query takes its parameters from the order list,
 * is opened and goes to the grid. Printing then recognises the variant by the grid's data set, so
 * it depends on that step having run. The queries, the grid and the reports are tied together by
 * the column aliases of the SQL text.
 */
#include "orders/U_DigitacaoPedidoConsultaSaldo.h"

#include "core/Error.h"
#include "core/Value.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "forms/U_Preview.h"
#include "frame/Rotinas.h"
#include "frame/U_Datamodule_Library.h"
#include "orders/U_DigitacaoPedido.h"
#include "report/QueryRowSource.h"
#include "report/Report.h"
#include "report/Units.h"
#include "ui/Grid.h"
#include "ui/Scale.h"

#include <QDateEdit>
#include <QScrollBar>

using erp::Value;
using erp::db::Query;
namespace report = erp::report;

// The order list hands this pointer to DialogoGlobal when it opens the dialog.
TF_DigitacaoPedidoConsultaSaldo *F_DigitacaoPedidoConsultaSaldo = nullptr;

namespace {

// The day's availability of the company's products, allocated to one region or one team:
// `alocacao` joins the allocation (alias DA) and names its group column.
QString textoSaldo(const QString &grupo, const QString &alocacao, const QString &filtro)
{
    // %1 is the group column, %2 the joins that bring in DA, and %3 the filter on the group; the
    // three are replaced in a single pass. Null quantities count as 0: 100 initial, 20 reallocated
    // and 45 sold give ESTOQUE 120 and DISPONIVEL 75. The condition on QUANTIDADE_INICIAL leaves
    // out a product that has only a reallocated quantity. The aliases are read by name in the grid
    // and in the reports, so renaming one means changing it there too.
    return QStringLiteral(
               "SELECT /*PRG# 0263*/ CAST(session_user AS varchar) AS USUARIO, DV.DATA, %1, "
               "substr(to_char(P.CODIGO_PRODUTO, '000000') || '-' || substr(P.DESCRICAO, 1, "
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

QFont fonte(int pontos, bool negrito = false)
{
    QFont f(QStringLiteral("Arial"), pontos);
    f.setBold(negrito);
    return f;
}

// Places an element of type T in the band and sets its font. The band creates the element, and
// callers go on with the returned reference to set field, kind or alignment.
template<class T>
T &texto(report::Band &banda,
         const QString &nome,
         double esquerda,
         double topo,
         double largura,
         int pontos = 9,
         bool negrito = false)
{
    T &t = banda.add<T>(nome);
    t.setGeometry(esquerda, topo, largura, 0);
    t.setFont(fonte(pontos, negrito));
    return t;
}

// A label has the fixed size of 9 points; only bold can be chosen.
report::Label &rotulo(report::Band &banda,
                      const QString &nome,
                      const QString &conteudo,
                      double esquerda,
                      double topo,
                      double largura,
                      bool negrito = false)
{
    report::Label &l = texto<report::Label>(banda, nome, esquerda, topo, largura, 9, negrito);
    l.setText(conteudo);
    return l;
}

// "Saldo Estoque" of one variant: the group's caption and column, one line per product on a
// background alternating grey (first line) and white.
std::unique_ptr<report::Report> relatorioSaldo(const QString &grupo,
                                               const QString &campoGrupo,
                                               report::Image *&imagem)
{
    // Held by pointer, so the report and its bands stay at the same address when it is returned.
    // The references taken below, one of them kept by a handler, rely on that.
    auto r = std::make_unique<report::Report>();
    r->page().setMargins(
        QMarginsF(report::mm(6.35), report::mm(6.35), report::mm(6.35), report::mm(6.35)));
    // Read after the margins are set. The columns and the right-hand fields are placed backwards
    // from this width.
    const double largura = r->page().bandWidth();

    report::Band &cabecalho = r->pageHeader();
    // Handed back through the parameter so the logo can be set later. The pointer leads into this
    // report and is good only as long as the report lives.
    imagem = &cabecalho.add<report::Image>(QStringLiteral("image"));
    imagem->setGeometry(0, 0, 145, 47);
    imagem->setKeepAspect(true);
    rotulo(cabecalho, QStringLiteral("lbTitulo"), QStringLiteral("Saldo Estoque"), 0, 0, largura, true)
        .setAlignment(Qt::AlignRight);
    rotulo(cabecalho, QStringLiteral("lbGrupo"), grupo, 0, 56, 110, true);
    // campoGrupo must be the alias that the variant's query gives its group column, REGIAO_VENDA
    // or EQUIPE_VENDA.
    texto<report::DataField>(cabecalho, QStringLiteral("dbGrupo"), 112, 56, 330)
        .setFieldName(campoGrupo);
    rotulo(cabecalho, QStringLiteral("lbData"), QStringLiteral("Data:"), largura - 140, 56, 40, true);
    texto<report::DataField>(cabecalho, QStringLiteral("dbData"), largura - 98, 56, 98)
        .setFieldName(QStringLiteral("DATA"));
    cabecalho.setHeight(76);

    // The description takes what the three quantities leave. With a width of 760 it runs from 0 to
    // 460, Alocado from 464 to 560, Vendido from 562 to 658 and Saldo from 660 to 760. Widening
    // one column means moving its neighbours by hand.
    const struct
    {
        const char *titulo;
        const char *campo;
        double esquerda, largura;
    } colunas[] = {
        {"Produto", "DESCRICAO_PRODUTO", 0, largura - 300},
        {"Alocado", "ESTOQUE", largura - 296, 96},
        {"Vendido", "VENDIDOS", largura - 198, 96},
        {"Saldo para Venda", "DISPONIVEL", largura - 100, 100},
    };
    report::Band &titulos = r->columnHeader();
    report::Band &detalhe = r->detail();
    titulos.setHeight(18);
    detalhe.setHeight(14);
    for (const auto &c : colunas) {
        const QString campo = QString::fromLatin1(c.campo);
        // Every column but the description is a quantity, which decides the alignment of its title
        // as well as that of its values.
        const bool numero = campo != QStringLiteral("DESCRICAO_PRODUTO");
        rotulo(titulos,
               QStringLiteral("lb") + campo,
               QString::fromUtf8(c.titulo),
               c.esquerda,
               2,
               c.largura,
               true)
            .setAlignment(numero ? Qt::AlignRight : Qt::AlignLeft);
        // The prefixes lb and db keep the names of title and value apart for the same field, as in
        // lbESTOQUE and dbESTOQUE.
        report::DataField &d = texto<report::DataField>(detalhe,
                                                        QStringLiteral("db") + campo,
                                                        c.esquerda,
                                                        1,
                                                        c.largura,
                                                        8);
        d.setFieldName(campo);
        if (numero) {
            // Quantities print with three decimals.
            d.setDisplayFormat(QStringLiteral(",0.000"));
            d.setAlignment(Qt::AlignRight);
        }
    }
    titulos.add<report::Shape>(QStringLiteral("ShapeTitulos"), report::Shape::Kind::HorizontalLine)
        .setGeometry(0, 17, largura, 1);
    // Shared by two handlers that outlive this function, hence on the heap. Without the reset at
    // the start of a print, a second preview after five lines would begin at 5, an odd number, and
    // so with a white line.
    auto linha = std::make_shared<int>(0);
    r->beforePrint = [linha] { *linha = 0; };
    // The background is chosen before the line prints, and the counter moves on after the test: 0
    // gives grey, 1 white, 2 grey. The captured band belongs to the report that holds this
    // handler.
    detalhe.beforePrint = [linha, &detalhe] {
        detalhe.setBackground((*linha)++ % 2 == 0 ? QColor(219, 219, 219) : QColor(Qt::white));
    };

    report::Band &rodape = r->pageFooter();
    rodape.setHeight(20);
    rodape.add<report::Shape>(QStringLiteral("ShapeRodape"), report::Shape::Kind::HorizontalLine)
        .setGeometry(0, 1, largura, 1);
    rotulo(rodape,
           QStringLiteral("lbSistema"),
           QStringLiteral("Nuvra - Sistemas Corporativos - RB"),
           0,
           4,
           200);
    rotulo(rodape, QStringLiteral("lbUsuario"), QStringLiteral("Usuário:"), 205, 4, 50);
    // The name comes from the query's rows, where it is the user of the database session.
    texto<report::DataField>(rodape, QStringLiteral("dbUsuario"), 257, 4, 100)
        .setFieldName(QStringLiteral("USUARIO"));
    rotulo(rodape, QStringLiteral("lbEmissao"), QStringLiteral("Emissão:"), largura - 230, 4, 50);
    // Date and page number are not fields of the query; the report supplies them according to the
    // kind set below.
    auto &emissao = texto<report::SystemField>(rodape,
                                               QStringLiteral("sdEmissao"),
                                               largura - 178,
                                               4,
                                               100);
    emissao.setKind(report::SystemField::Kind::DateTime);
    rotulo(rodape, QStringLiteral("lbPagina"), QStringLiteral("Pag.:"), largura - 70, 4, 30);
    auto &pagina = texto<report::SystemField>(rodape,
                                              QStringLiteral("sdPagina"),
                                              largura - 38,
                                              4,
                                              38);
    pagina.setKind(report::SystemField::Kind::PageNumber);
    pagina.setAlignment(Qt::AlignRight);
    return r;
}

// The query is only prepared and given to `dono`. It is not opened here because its parameters are
// known only when the dialog is shown.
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
    // The print button was just added to the bar, so the exit button is put behind it.
    erp::forms::MoveParaFimDaBarra(B_Sair);

    // The region variant filters on the allocation's own region key, which FormShow binds as a
    // number. The group column puts the region's number, padded with zeros to three digits, before
    // its name.
    Q_ConsultaEstoqueR = consultaSaldo(
        this,
        QStringLiteral("Q_ConsultaEstoqueR"),
        textoSaldo(QStringLiteral("to_char(RV.SEQUENCIAL_REGIAO_VENDA, '000') || ' - ' || "
                                  "RV.NOME AS REGIAO_VENDA"),
                   QStringLiteral(
                       "JOIN NUVRA_VEN.DISPONIBILIDADE_REGIAO DA "
                       "ON DA.ID_DISPONIBILIDADE_PRODUTO = DP.ID_DISPONIBILIDADE_PRODUTO "
                       "JOIN NUVRA_FIN.REGIAO_VENDA RV "
                       "ON RV.SEQUENCIAL_REGIAO_VENDA = DA.SEQUENCIAL_REGIAO_VENDA"),
                   QStringLiteral("AND DA.SEQUENCIAL_REGIAO_VENDA = :REGIAO_VENDA")));
    // The order list supplies the team's code and not its ID, so the filter goes through
    // EQUIPE_VENDA. The code is bound as text and cast to a number in the SQL.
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

    // Each call also fills imageR or imageE, which point into the report just built. Replacing a
    // report therefore means fetching its image pointer again.
    RB_RelatorioR = relatorioSaldo(QStringLiteral("Região de Venda:"),
                                   QStringLiteral("REGIAO_VENDA"),
                                   imageR);
    RB_RelatorioE = relatorioSaldo(QStringLiteral("Equipe de Venda:"),
                                   QStringLiteral("EQUIPE_VENDA"),
                                   imageE);

    DBGrid1 = new erp::ui::Grid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setReadOnly(true);
    // Both queries give these columns the same aliases, so one grid serves the two variants. The
    // group column is not shown here, only in the printed header.
    DBGrid1->addColumn(QStringLiteral("DESCRICAO_PRODUTO"),
                       QStringLiteral("Descrição Produto"),
                       360);
    DBGrid1->addColumn(QStringLiteral("ESTOQUE"), QStringLiteral("Alocado "), 90);
    DBGrid1->addColumn(QStringLiteral("VENDIDOS"), QStringLiteral("Vendidos"), 90);
    DBGrid1->addColumn(QStringLiteral("DISPONIVEL"), QStringLiteral("Saldo p/ Venda"), 100)
        ->setBackground(QColor(190, 222, 222));
    Cliente->addWidget(DBGrid1, 1);
    // Opens wide enough for every column whole and the scroll bar a list of products brings.
    DBGrid1->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    // The size hint is worth taking only once the columns are there and the grid adjusts to its
    // contents, so this has to stay after both.
    resize(sizeHint().width() + DBGrid1->verticalScrollBar()->sizeHint().width(),
           erp::ui::scaledHeight(360, this));

    onShow = [this] { FormShow(); };
    SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
}

// Defaulted here, where Report.h is included: a unique_ptr to a report can be destroyed only where
// the type is complete.
TF_DigitacaoPedidoConsultaSaldo::~TF_DigitacaoPedidoConsultaSaldo() = default;

// Picks the variant, binds its parameters and shows the result. It needs the order list to exist,
// because F_DigitacaoPedido is dereferenced without a test.
void TF_DigitacaoPedidoConsultaSaldo::FormShow()
{
    TF_Single_Form5::FormShow();
    TF_DigitacaoPedido &lista = *F_DigitacaoPedido;
    // Stays null when the company query is closed or empty. The null then goes both to the
    // parameter lookup and to the balance query.
    const Value empresa = lista.Q_Empresa->isActive() && !lista.Q_Empresa->isEmpty()
                              ? lista.Q_Empresa->fieldByName(QStringLiteral("CODIGO_EMPRESA")).value()
                              : Value();
    vFiltro_digitacao_pedido = BuscaValorChave(QStringLiteral("NUVRA_VEN.PARAMETROS"),
                                               QStringLiteral("FILTRO_DIGITACAO_PEDIDO"),
                                               QStringLiteral("CODIGO_EMPRESA"),
                                               QString(),
                                               empresa)
                                   .toString();
    // DV.DATA is compared for equality, so the value is the bare day at midnight; a time of day in
    // it would match no stored day.
    const Value dia(lista.Data->date().startOfDay());
    Query *consulta = nullptr;
    if (vFiltro_digitacao_pedido == QStringLiteral("R")) {
        const QString regiao = lista.RegVenda();
        bool ok = false;
        // The region must be a whole number: "12" gives 12, while an empty text or "1a" raises the
        // error before a query is touched.
        const qint64 numero = regiao.toLongLong(&ok);
        if (!ok)
            throw erp::Error(QStringLiteral("'%1' não é um valor inteiro válido").arg(regiao));
        consulta = Q_ConsultaEstoqueR;
        // Closed first, so a result from an earlier showing does not remain under the new
        // parameters.
        consulta->close();
        consulta->setParam(QStringLiteral("REGIAO_VENDA"), Value(numero));
    } else if (vFiltro_digitacao_pedido == QStringLiteral("E")) {
        consulta = Q_ConsultaEstoqueE;
        consulta->close();
        // Spaces around the code are removed before it is bound.
        consulta->setParam(QStringLiteral("CODIGO_EQUIPE_VENDA"), Value(lista.EqpVenda().trimmed()));
    } else {
        // With any other filter no query is opened and the grid's data set is not changed here.
        return;
    }
    // Both variants share these two parameters; they have to be set before open().
    consulta->setParam(QStringLiteral("CODIGO_EMPRESA"), empresa);
    consulta->setParam(QStringLiteral("DATA"), dia);
    consulta->open();
    // This also decides what is printed, since SpeedButton1Click compares the grid's data set with
    // the two queries.
    DBGrid1->setDataSet(consulta);
}

void TF_DigitacaoPedidoConsultaSaldo::SpeedButton1Click()
{
    // The report is chosen by what the grid shows, not by reading the filter again, so paper and
    // screen cannot differ in variant.
    Query *dados = DBGrid1->dataSet();
    report::Report *relatorio = nullptr;
    if (dados == Q_ConsultaEstoqueR)
        relatorio = RB_RelatorioR.get();
    else if (dados == Q_ConsultaEstoqueE)
        relatorio = RB_RelatorioE.get();
    // The report is tested first: a grid without a data set matches neither query and leaves it
    // null, so `dados` is not dereferenced then.
    if (relatorio == nullptr || !dados->isActive())
        return;
    // The flag is set before the attempt, so a logo that fails to load is not tried again at each
    // print of this dialog. Both reports receive it at once, whichever is printed first.
    if (!m_logotipo) {
        m_logotipo = true;
        // the logo is an ornament: the report prints without it
        try {
            const QImage logotipo = LogotipoEmpresa();
            imageR->setImage(logotipo);
            imageE->setImage(logotipo);
        } catch (...) {
        }
    }
    // The row source is a local that wraps the query already open in the grid, so the balance is
    // not selected again. It ends with this method, which means ExecutaPreview must have finished
    // with it by the time it returns.
    report::QueryRowSource registros(*dados);
    ExecutaPreview(this, *relatorio, &registros);
}
