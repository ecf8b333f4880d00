/*
 * Builds and drives the window where orders pass between a list of candidates and a shipping load,
 * in two variants selected by `JanelaRomaneio`. The candidate query borrows its text from template
 * queries, by sales team or region and with or without a delivery-date filter, while company,
 * team, region and period come from the open order list, which must therefore exist.
 * `sequencial_romaneio` holds the current load's number; reloading that load fires dataset events
 * that set the buttons. `escolheTextoPedidos` has to run before the parameters are refreshed or
 * the date filter is applied, because both build on the text and flags it leaves. The two lists
 * and the observation are positioned by hand whenever their panels change size.
 */
#include "loads/C_AdicionaPedidoRomaneio.h"

#include "core/Error.h"
#include "core/Format.h"
#include "db/Database.h"
#include "db/PgTypes.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "forms/RadioGroup.h"
#include "forms/U_PesquisaGlobal5.h"
#include "frame/Rotinas.h"
#include "frame/U_Datamodule_Library.h"
#include "orders/U_DigitacaoPedido.h"
#include "ui/Clock.h"
#include "ui/Dialogs.h"
#include "ui/Grid.h"
#include "ui/Handlers.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QStyle>
#include <QVBoxLayout>

using erp::Value;
using erp::db::Query;

namespace {

// The text may be left empty, as for `Q_Pedidos`, which receives its statement later.
Query *consulta(QObject *dono, const char *nome, const QStringList &texto = {})
{
    auto *q = new Query(&DataBase(), dono);
    q->setObjectName(QString::fromLatin1(nome));
    q->setSql(texto);
    return q;
}

// The parent widget owns the button. Pass false for a button that must wait for data or for a
// choice.
QPushButton *botao(QWidget *pai, const char *nome, const QString &titulo, bool habilitado = true)
{
    auto *b = new QPushButton(titulo, pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->setEnabled(habilitado);
    return b;
}

QLabel *rotulo(QWidget *pai, const char *nome, const QString &texto)
{
    auto *l = new QLabel(texto, pai);
    l->setObjectName(QString::fromLatin1(nome));
    return l;
}

// A date edit that can be left empty: its lowest date stands for "no date" and shows blank.
QDateEdit *editData(QWidget *pai, const char *nome)
{
    auto *e = new QDateEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    e->setCalendarPopup(true);
    e->setMinimumDate(QDate(1900, 1, 1));
    // Qt takes an empty special text as "no special text" and would show 01/01/1900, so a single
    // space is used for the blank.
    e->setSpecialValueText(QStringLiteral(" "));
    e->setDate(e->minimumDate());
    return e;
}

// Turns the blank back into a null value; any other date becomes midnight at its start. Picking
// 01/01/1900 itself therefore also means no date.
Value dataDoEdit(const QDateEdit *e)
{
    return e->date() == e->minimumDate() ? Value() : Value(e->date().startOfDay());
}

// Shows the wait cursor for the life of a scope, also when it is left by an exception. Qt stacks
// override cursors, so each set needs exactly one restore; copying is disabled to keep that
// pairing.
struct Ampulheta
{
    Ampulheta() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Ampulheta() { QApplication::restoreOverrideCursor(); }
    Ampulheta(const Ampulheta &) = delete;
    Ampulheta &operator=(const Ampulheta &) = delete;
};

// The keys of a dataset's rows as a PostgreSQL array literal, bound as one parameter.
QString listaChaves(Query &q, const QString &campo)
{
    std::vector<Value> chaves;
    const int indice = q.fieldByName(campo).index();
    // Rows are read by number rather than by moving the current record, and null keys are left out
    // of the array.
    for (int r = 0; r < q.recordCount(); ++r) {
        if (Value v = q.valueAt(r, indice); !v.isNull())
            chaves.push_back(std::move(v));
    }
    return erp::db::pg::arrayLiteral(chaves);
}

const QString DicaSelecao = QStringLiteral(
    "Selecione o(s) pedido(s) mantendo a tecla CTRL pressionada e clicando na linha desejada !");

} // namespace

// Widgets come first, then the queries that feed the grids, then the handlers, so the initial
// settings made here run before any handler is attached. The loading variant lacks
// `chkMeusPedidos` and `Label_a`, uses another freight field and candidate columns, and also sorts
// the load list by its titles.
TCF_AdicionaPedidoRomaneio::TCF_AdicionaPedidoRomaneio(QObject *owner, JanelaRomaneio janela)
    : TF_Single_Form5(owner)
    , m_janela(janela)
{
    const bool carregamento = janela == JanelaRomaneio::Carregamento;

    // The object name differs in case between the two windows and Qt compares object names
    // case-sensitively, so a lookup by name must use the right spelling.
    b_enviar = new erp::forms::SpeedButton(ToolBar1,
                                           carregamento ? QStringLiteral("b_Enviar")
                                                        : QStringLiteral("b_enviar"),
                                           QStringLiteral("&Enviar Expedição"),
                                           QString());
    QFont negrito = b_enviar->font();
    negrito.setBold(true);
    b_enviar->setFont(negrito);
    QPalette marinho = b_enviar->palette();
    marinho.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    b_enviar->setPalette(marinho);
    // Stays off until `b_RomaneioClick` has a load to send.
    b_enviar->setEnabled(false);
    b_Romaneio = new erp::forms::SpeedButton(ToolBar1,
                                             QStringLiteral("b_Romaneio"),
                                             QStringLiteral("Romaneio"),
                                             QString());
    b_Romaneio->setEnabled(false);
    // The exit button comes from the base form, so it is moved behind the two buttons just added.
    erp::forms::MoveParaFimDaBarra(B_Sair);

    // Top panel: own orders, the delivery-date filter, the customer name, the observation.
    auto *topo = new QWidget(this);
    topo->setObjectName(QStringLiteral("Panel_Topo"));
    auto *colunaTopo = new QVBoxLayout(topo);
    colunaTopo->setContentsMargins(4, 4, 4, 0);
    auto *linhaTopo = new QHBoxLayout;
    colunaTopo->addLayout(linhaTopo);
    // Remains null in the loading window; `Q_PedidosBeforeOpen` leaves early there instead of
    // reading it.
    chkMeusPedidos = nullptr;
    if (!carregamento) {
        chkMeusPedidos = new QCheckBox(QStringLiteral("Visualizar Somente  meus Pedidos"), topo);
        chkMeusPedidos->setObjectName(QStringLiteral("chkMeusPedidos"));
        linhaTopo->addWidget(chkMeusPedidos);
    }
    CHK_FiltroData = new QCheckBox(QStringLiteral("Data Entrega"), topo);
    CHK_FiltroData->setObjectName(QStringLiteral("CHK_FiltroData"));
    linhaTopo->addWidget(CHK_FiltroData);
    EDT_DataInicial = editData(topo, "EDT_DataInicial");
    EDT_DataInicial->setMinimumWidth(110);
    linhaTopo->addWidget(EDT_DataInicial);
    Label_a = nullptr;
    if (!carregamento) {
        Label_a = rotulo(topo, "Label_a", QStringLiteral("a"));
        linhaTopo->addWidget(Label_a);
    }
    EDT_DataFinal = editData(topo, "EDT_DataFinal");
    EDT_DataFinal->setMinimumWidth(110);
    linhaTopo->addWidget(EDT_DataFinal);
    // Off together with the two dates until the filter box is ticked; `habilitaFiltroData`
    // switches all three.
    B_Filtrar = botao(topo, "B_Filtrar", QStringLiteral("Filtrar"), false);
    linhaTopo->addWidget(B_Filtrar);
    rdgNomeSocialRazaoSocial = new TcxRadioGroup(topo,
                                                 QStringLiteral("rdgNomeSocialRazaoSocial"),
                                                 {QStringLiteral("Nome Fantasia"),
                                                  QStringLiteral("Razão Social")},
                                                 2);
    rdgNomeSocialRazaoSocial->setTitle(QStringLiteral("Identificar clientes por"));
    // Index 0 matches the FANTASIA field that the grids start with, so the handler has no need to
    // run for this first setting.
    rdgNomeSocialRazaoSocial->setItemIndex(0);
    linhaTopo->addStretch(1);
    auto *segundaLinha = new QHBoxLayout;
    colunaTopo->addLayout(segundaLinha);
    segundaLinha->addWidget(rdgNomeSocialRazaoSocial);
    // The observation sits over the load group; AjustaLayout places it.
    auto *observacoes = new QWidget(topo);
    observacoes->setObjectName(QStringLiteral("Panel_Observacoes"));
    Label_Observacoes = rotulo(observacoes, "Label_Observacoes", QStringLiteral("Observações"));
    Edit1 = new QLineEdit(observacoes);
    // This panel has no layout to report a size for its children, so the minimum height keeps the
    // row tall enough for the edit.
    observacoes->setMinimumHeight(Edit1->sizeHint().height() + 4);
    segundaLinha->addWidget(observacoes, 1);
    observacoes->installEventFilter(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(4000);
    EDT_DataInicial->setEnabled(false);
    EDT_DataFinal->setEnabled(false);
    Cliente->addWidget(topo);

    // The two lists with the arrow buttons between them and the moves at the right edge.
    auto *meio = new QWidget(this);
    meio->setObjectName(QStringLiteral("Panel_Meio"));
    // A list fills its group; a column of buttons stands centred in its panel.
    auto gradeEmGrupo = [meio](QGroupBox *&grupo,
                               const QString &titulo,
                               const char *nomeGrupo,
                               const char *nomeGrade) {
        // `grupo` is a reference to the form's member, so one call sets the group box and returns
        // its grid.
        grupo = new QGroupBox(titulo, meio);
        grupo->setObjectName(QString::fromLatin1(nomeGrupo));
        // The grid must stay a direct child of the group: `larguraAteCliente` takes the grid's
        // parent as the group when it adds up the margins.
        auto *g = new erp::ui::Grid(grupo);
        g->setObjectName(QString::fromLatin1(nomeGrade));
        g->setReadOnly(true);
        g->setMultiSelect(true);
        (new QVBoxLayout(grupo))->addWidget(g);
        return g;
    };
    auto painel = [meio](const char *nome) {
        auto *p = new QWidget(meio);
        p->setObjectName(QString::fromLatin1(nome));
        return p;
    };
    // Equal stretches above and below centre the buttons. Their fixed width determines the panel's
    // size hint, from which `AjustaLayout` divides the window.
    auto empilha = [](QWidget *p, std::initializer_list<QPushButton *> botoes, int largura) {
        auto *coluna = new QVBoxLayout(p);
        coluna->addStretch(1);
        for (QPushButton *b : botoes) {
            b->setFixedWidth(largura);
            coluna->addWidget(b);
        }
        coluna->addStretch(1);
    };

    DBGrid1 = gradeEmGrupo(GroupBox_Pedidos,
                           QStringLiteral("Pedidos"),
                           "GroupBox_Pedidos",
                           "DBGrid1");
    DBGrid1->setToolTip(DicaSelecao);

    Panel_Botoes = painel("Panel_Botoes");
    // The add buttons start on and follow the candidate list once it opens; the remove buttons
    // start off until a load with rows is opened.
    b_Adiciona_Todos = botao(Panel_Botoes, "b_Adiciona_Todos", QStringLiteral(">>"));
    b_Adiciona = botao(Panel_Botoes, "b_Adiciona", QStringLiteral(">"));
    b_Remove_Todos = botao(Panel_Botoes, "b_Remove_Todos", QStringLiteral("<<"), false);
    b_Remove = botao(Panel_Botoes, "b_Remove", QStringLiteral("<"), false);
    empilha(Panel_Botoes, {b_Adiciona_Todos, b_Adiciona, b_Remove_Todos, b_Remove}, 36);

    DBGrid2 = gradeEmGrupo(GroupBox_Romaneio,
                           QStringLiteral("Romaneio"),
                           "GroupBox_Romaneio",
                           "DBGrid2");

    Panel_SobeDesce = painel("Panel_SobeDesce");
    b_Sobe = botao(Panel_SobeDesce, "b_Sobe", QStringLiteral("▲"));
    b_Desce = botao(Panel_SobeDesce, "b_Desce", QStringLiteral("▼"));
    empilha(Panel_SobeDesce, {b_Sobe, b_Desce}, 30);
    Cliente->addWidget(meio, 1);
    // The middle panel has no layout either: its resize events, caught by this filter, are what
    // places the lists and the button panels.
    meio->installEventFilter(this);

    Panel_Rodape = new QWidget(this);
    Panel_Rodape->setObjectName(QStringLiteral("Panel_Rodape"));
    auto *rodape = new QHBoxLayout(Panel_Rodape);
    rodape->setContentsMargins(4, 2, 4, 2);
    rodape->addStretch(1);
    rodape->addWidget(rotulo(Panel_Rodape, "Label2", QStringLiteral("Quantidade Pedidos")));
    Label4 = rotulo(Panel_Rodape, "Label4", QStringLiteral("0"));
    Label4->setMinimumWidth(60);
    rodape->addWidget(Label4);
    rodape->addSpacing(16);
    rodape->addWidget(rotulo(Panel_Rodape, "Label3", QStringLiteral("Peso")));
    Label5 = rotulo(Panel_Rodape, "Label5", QStringLiteral("0.000"));
    Label5->setMinimumWidth(120);
    rodape->addWidget(Label5);
    Cliente->addWidget(Panel_Rodape);

    // Columns of the candidate grid and of the load grid.
    struct Coluna
    {
        const char *titulo, *campo;
        int largura;
    };
    // The freight value has a different field name in each window's statements. The column lists
    // write "#FRETE" and the helper below puts the right name in its place.
    const QString frete = carregamento ? QStringLiteral("FRETE")
                                       : QStringLiteral("CODIGO_MODALIDADE_FRETE");
    auto colunas = [&](erp::ui::Grid *grade, std::initializer_list<Coluna> lista) {
        for (const Coluna &c : lista) {
            const QString campo = QString::fromLatin1(c.campo);
            grade->addColumn(campo == QStringLiteral("#FRETE") ? frete : campo,
                             QString::fromUtf8(c.titulo),
                             c.largura);
        }
    };
    // When columns are added or reordered, the customer's name must stay at index 5 in all three
    // lists: the name switch and the width calculation address it by that number.
    if (carregamento)
        colunas(DBGrid1,
                {{"Pedido", "NUMERO_PEDIDO", 60},
                 {"Entrega", "DATA_ENTREGA", 72},
                 {"Emissão", "DATA_EMISSAO", 72},
                 {"Valor", "VALOR_TOTAL", 80},
                 {"Código", "CODIGO_CLIENTE", 60},
                 {"Nome Fantasia Cliente", "FANTASIA", 160},
                 {"Local de Entrega", "LOCAL_ENTREGA", 200},
                 {"Frete", "#FRETE", 44},
                 {"CEP", "CEP", 72},
                 {"Cidade", "CIDADE", 120},
                 {"UF", "UF", 30},
                 {"Bairro", "BAIRRO", 110},
                 {"Previsão Embarque", "DATA_ENTREGA", 110},
                 {"Peso Pedido", "PESO_TOTAL_PEDIDO", 90}});
    else
        colunas(DBGrid1,
                {{"Pedido", "NUMERO_PEDIDO", 60},
                 {"Emissão", "DATA_EMISSAO", 72},
                 {"Entrega", "DATA_ENTREGA", 72},
                 {"Valor", "VALOR_TOTAL", 80},
                 {"Código", "CODIGO_CLIENTE", 60},
                 {"Nome Fantasia Cliente", "FANTASIA", 160},
                 {"Local de Entrega", "LOCAL_ENTREGA", 200},
                 {"Frete", "#FRETE", 44},
                 {"CEP", "CEP", 72},
                 {"Cidade", "CIDADE", 120},
                 {"UF", "UF", 30},
                 {"Bairro", "BAIRRO", 110},
                 {"Tipo Comissão", "DESCRICAO_COMPOSICAO", 90},
                 {"Previsão Embarque", "DATA_ENTREGA", 110},
                 {"Peso Pedido", "PESO_TOTAL_PEDIDO", 90}});
    colunas(DBGrid2,
            {{"Ord.", "ORDEM_CARREGAMENTO", 36},
             {"Pedido", "NUMERO_PEDIDO", 60},
             {"Emissão", "DATA_EMISSAO", 72},
             {"Valor", "VALOR_TOTAL", 80},
             {"Código", "CODIGO_CLIENTE", 60},
             {"Nome Fantasia Cliente", "FANTASIA", 160},
             {"Local de Entrega", "LOCAL_ENTREGA", 200},
             {"Frete", "#FRETE", 44},
             {"Previsão Embarque", "DATA_ENTREGA", 110},
             {"Cidade", "CIDADE", 120},
             {"UF", "UF", 30},
             {"Bairro", "BAIRRO", 110},
             {"Peso Pedido", "PESO_TOTAL_PEDIDO", 90}});

    // Datasets: the candidate list takes one of the four texts when shown.
    Q_Pedidos = consulta(this, "Q_Pedidos");
    // These four serve as holders of statement text, which is copied into `Q_Pedidos`. The first
    // flag selects region instead of team, the second adds the delivery-date filter.
    Q_PedidosEquipe = consulta(this, "Q_PedidosEquipe", TextoPedidosRomaneio(janela, false, false));
    Q_PedidosRegiao = consulta(this, "Q_PedidosRegiao", TextoPedidosRomaneio(janela, true, false));
    Q_PedidoEquipeFiltroData = consulta(this,
                                        "Q_PedidoEquipeFiltroData",
                                        TextoPedidosRomaneio(janela, false, true));
    Q_PedidoRegiaoFiltroData = consulta(this,
                                        "Q_PedidoRegiaoFiltroData",
                                        TextoPedidosRomaneio(janela, true, true));
    Q_Pedido_Romaneio = consulta(this, "Q_Pedido_Romaneio", TextoPedidoRomaneio(janela));
    Q_VerificaRoteirizacao = consulta(this, "Q_VerificaRoteirizacao", TextoVerificaRoteirizacao());
    DBGrid1->setDataSet(Q_Pedidos);
    DBGrid2->setDataSet(Q_Pedido_Romaneio);

    // Attached to the query rather than to a button, so these steps run at each opening, whether
    // it comes from a refresh, the date filter or a sort.
    Q_Pedidos->beforeOpen = [this](Query &) { Q_PedidosBeforeOpen(); };
    Q_Pedidos->afterOpen = [this](Query &) { Q_PedidosAfterOpen(); };
    Q_Pedido_Romaneio->afterOpen = [this](Query &) { Q_Pedido_RomaneioAfterOpen(); };
    Q_Pedido_Romaneio->afterScroll = [this](Query &) { Q_Pedido_RomaneioAfterScroll(); };

    onCreate = [this] { FormCreate(); };
    b_Romaneio->OnClick = [this] { b_RomaneioClick(); };
    erp::ui::bind(CHK_FiltroData, &QCheckBox::clicked, this, [this] { CHK_FiltroDataClick(); });
    erp::ui::bind(B_Filtrar, &QPushButton::clicked, this, [this] { B_FiltrarClick(); });
    rdgNomeSocialRazaoSocial->OnClick = [this] { rdgNomeSocialRazaoSocialPropertiesChange(); };
    erp::ui::bind(DBGrid1,
                  &erp::ui::Grid::titleClicked,
                  this,
                  &TCF_AdicionaPedidoRomaneio::CliqueTitulo);
    if (carregamento)
        erp::ui::bind(DBGrid2,
                      &erp::ui::Grid::titleClicked,
                      this,
                      &TCF_AdicionaPedidoRomaneio::CliqueTitulo);
    erp::ui::bind(b_Adiciona, &QPushButton::clicked, this, [this] { b_AdicionaClick(); });
    erp::ui::bind(b_Adiciona_Todos, &QPushButton::clicked, this, [this] {
        b_Adiciona_TodosClick();
    });
    erp::ui::bind(b_Remove, &QPushButton::clicked, this, [this] { b_RemoveClick(); });
    erp::ui::bind(b_Remove_Todos, &QPushButton::clicked, this, [this] { b_Remove_TodosClick(); });
    // A double click on a candidate does the same as the ">" button.
    erp::ui::bind(DBGrid1, &erp::ui::Grid::dblClick, this, [this] { b_AdicionaClick(); });
    b_enviar->OnClick = [this] { b_EnviarClick(); };
    onCloseQuery = [this](bool &podeFechar) { FormCloseQuery(podeFechar); };
    erp::ui::bind(b_Sobe, &QPushButton::clicked, this, [this] { b_SobeClick(); });
    erp::ui::bind(b_Desce, &QPushButton::clicked, this, [this] { b_DesceClick(); });
    // A list whose figures widened its columns may no longer fit beside the other.
    for (erp::ui::Grid *grade : {DBGrid1, DBGrid2})
        erp::ui::bind(grade->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
            AjustaLayout();
        });
}

TCF_AdicionaPedidoRomaneio::~TCF_AdicionaPedidoRomaneio() = default;

// The single way to the order list for the readers below. It raises a readable error when the list
// is closed instead of following a null pointer. The reference is to a global form, so it should
// not be kept.
TF_DigitacaoPedido &TCF_AdicionaPedidoRomaneio::lista() const
{
    if (F_DigitacaoPedido == nullptr)
        throw erp::Error(QStringLiteral("A lista de pedidos não está aberta."));
    return *F_DigitacaoPedido;
}

Value TCF_AdicionaPedidoRomaneio::empresa() const
{
    return lista().EmpresaSelecionada();
}

// Keeps just the digits of the team text: "12 - Sul" gives 12, but "3 - Loja 4" gives 34. Text
// without digits, or with too many for 64 bits, gives 0 instead of an error.
Value TCF_AdicionaPedidoRomaneio::equipe() const
{
    QString digitos = lista().EqpVenda().trimmed();
    digitos.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    bool ok = false;
    const qint64 codigo = digitos.toLongLong(&ok);
    return Value(ok ? codigo : qint64(0));
}

// Stricter than `equipe`: the trimmed text has to be a whole number. " 7 " gives 7, while an empty
// text or "7 - Sul" raises an error that quotes the text as typed.
Value TCF_AdicionaPedidoRomaneio::regiao() const
{
    const QString texto = lista().RegVenda();
    bool ok = false;
    const qint64 numero = texto.trimmed().toLongLong(&ok);
    if (!ok)
        throw erp::Error(QStringLiteral("'%1' não é um valor inteiro válido").arg(texto));
    return Value(numero);
}

// The loading window takes the dates now in the order list's edits, even if no search has been
// made with them. The other window uses the period of the last search, and a parameter missing
// from that query becomes null.
std::pair<Value, Value> TCF_AdicionaPedidoRomaneio::periodo() const
{
    TF_DigitacaoPedido &l = lista();
    if (m_janela == JanelaRomaneio::Carregamento)
        return {Value(l.Data->date().startOfDay()), Value(l.DataFinal->date().startOfDay())};
    // The order list's last search: its query's period, also when it found no order.
    erp::db::Param *de = l.MainTable->findParam(QStringLiteral("DATA"));
    erp::db::Param *ate = l.MainTable->findParam(QStringLiteral("DATA_FINAL"));
    return {de ? de->value() : Value(), ate ? ate->value() : Value()};
}

void TCF_AdicionaPedidoRomaneio::FormCreate()
{
    TF_Single_Form5::FormCreate();
    // Adds the maximized flag to the current state instead of replacing it.
    setWindowState(windowState() | Qt::WindowMaximized);
}

// Installs the unfiltered statement and its key parameter. Any filter value other than "R" counts
// as team. The two flags are kept because `B_FiltrarClick` uses them to pick the matching filtered
// text. The key is set after the text because the two statements take different parameters.
void TCF_AdicionaPedidoRomaneio::escolheTextoPedidos()
{
    Q_Pedidos->close();
    FIsEquipe = vFiltro_digitacao_pedido != QStringLiteral("R");
    FIsRegiao = !FIsEquipe;
    Q_Pedidos->setSql(FIsEquipe ? Q_PedidosEquipe->sql() : Q_PedidosRegiao->sql());
    FSQLRomaneio = Q_Pedidos->sqlText();
    if (FIsEquipe)
        Q_Pedidos->setParam(QStringLiteral("CODIGO_EQUIPE_VENDA"), equipe());
    else
        Q_Pedidos->setParam(QStringLiteral("SEQUENCIAL_REGIAO_VENDA"), regiao());
}

// Re-reads the team or region and reopens the list without changing its statement. The text in
// place must already be of the same kind, as each kind has its own key parameter.
void TCF_AdicionaPedidoRomaneio::ParametrosPedidos()
{
    Q_Pedidos->close();
    if (vFiltro_digitacao_pedido != QStringLiteral("R"))
        Q_Pedidos->setParam(QStringLiteral("CODIGO_EQUIPE_VENDA"), equipe());
    else
        Q_Pedidos->setParam(QStringLiteral("SEQUENCIAL_REGIAO_VENDA"), regiao());
    abrePedidos();
}

// Supplies the values common to the team and region statements and then opens the list. The period
// is read first, so a closed order list raises before a parameter is changed.
void TCF_AdicionaPedidoRomaneio::abrePedidos()
{
    const auto [de, ate] = periodo();
    Q_Pedidos->setParam(QStringLiteral("CODIGO_EMPRESA"), empresa());
    Q_Pedidos->setParam(QStringLiteral("DATA"), de);
    Q_Pedidos->setParam(QStringLiteral("DATA_FINAL"), ate);
    AbreListaRomaneio(*Q_Pedidos);
}

// Opens the order list's own permission query on first use and shares it afterwards. While it
// stays active its row is reused, so a permission changed in the database shows after the query is
// closed and opened again.
erp::db::Query &TCF_AdicionaPedidoRomaneio::permissoes() const
{
    Query &q = *lista().Q_VerificaPermissao;
    if (!q.isActive()) {
        q.setParam(QStringLiteral("USUARIO"), Value(UsuarioBanco()));
        q.open();
    }
    return q;
}

// A user without a permission row has no permission; a field grants it with the value 1 exactly.
bool TCF_AdicionaPedidoRomaneio::temPermissao(const QString &campo) const
{
    Query &q = permissoes();
    return !q.isEmpty() && q.fieldByName(campo).asInteger() == 1;
}

void TCF_AdicionaPedidoRomaneio::Q_PedidosBeforeOpen()
{
    if (m_janela == JanelaRomaneio::Carregamento)
        return;
    permissoes();
    // Set at each opening, so a change of the check box takes effect the next time the list is
    // opened.
    Q_Pedidos->setParam(QStringLiteral("VISUALIZA_PEDIDOS_USUARIO"),
                        Value(chkMeusPedidos->isChecked() ? 1 : 0));
}

void TCF_AdicionaPedidoRomaneio::Q_PedidosAfterOpen()
{
    Q_Pedidos->fieldByName(QStringLiteral("VALOR_TOTAL")).setDisplayFormat(QStringLiteral(",0.00"));
    Q_Pedidos->fieldByName(QStringLiteral("PESO_TOTAL_PEDIDO"))
        .setDisplayFormat(QStringLiteral("###,###0.000"));
    // Over an empty candidate list there is nothing to add, so both add buttons go off.
    b_Adiciona->setEnabled(!Q_Pedidos->isEmpty());
    b_Adiciona_Todos->setEnabled(!Q_Pedidos->isEmpty());
}

// Offers the load button when the user has at least one load not yet shipped in this company.
// Existence is enough, hence the LIMIT 1. The conditions are the same as in the search of
// `b_RomaneioClick`; change both together, or the button could lead to an empty search.
void TCF_AdicionaPedidoRomaneio::VerificaRomaneiosAbertos()
{
    Query q(&DataBase());
    q.setSql({QStringLiteral("SELECT /*PRG# 0231*/ 1 FROM nuvra_ven.romaneio "
                             "WHERE usuario_visto = CAST(session_user AS varchar) AND expedido = 0 "
                             "AND codigo_empresa = :CODIGO_EMPRESA LIMIT 1")});
    q.setParam(QStringLiteral("CODIGO_EMPRESA"), empresa());
    q.open();
    b_Romaneio->setEnabled(!q.isEmpty());
    b_Romaneio->setVisible(!q.isEmpty());
}

// Both dates are set to today on every click, and clearing the box then puts them back to the
// blank date. Ticking thus starts with a one-day range, today to today.
void TCF_AdicionaPedidoRomaneio::CHK_FiltroDataClick()
{
    const QDate hoje = erp::ui::localNow().date();
    EDT_DataInicial->setDate(hoje);
    EDT_DataFinal->setDate(hoje);
    habilitaFiltroData();
    if (!CHK_FiltroData->isChecked()) {
        EDT_DataInicial->setDate(EDT_DataInicial->minimumDate());
        EDT_DataFinal->setDate(EDT_DataFinal->minimumDate());
    }
}

void TCF_AdicionaPedidoRomaneio::habilitaFiltroData()
{
    const bool marcado = CHK_FiltroData->isChecked();
    EDT_DataInicial->setEnabled(marcado);
    EDT_DataFinal->setEnabled(marcado);
    B_Filtrar->setEnabled(marcado);
}

// Needs the flags set by `escolheTextoPedidos`; with neither set, the statement would stay
// unfiltered. Only the two filter dates are assigned here, so company, period and team or region
// rely on what earlier calls gave the query.
void TCF_AdicionaPedidoRomaneio::B_FiltrarClick()
{
    Q_Pedidos->disableControls();
    // Re-enables the grid's updates on leaving the method, also when the opening raises.
    struct Reabilita
    {
        Query *q;
        ~Reabilita() { q->enableControls(); }
    } reabilita{Q_Pedidos};
    Q_Pedidos->close();
    if (FIsRegiao)
        Q_Pedidos->setSql(Q_PedidoRegiaoFiltroData->sql());
    else if (FIsEquipe)
        Q_Pedidos->setSql(Q_PedidoEquipeFiltroData->sql());
    // A blank date edit goes in as null.
    Q_Pedidos->setParam(QStringLiteral("DATA_INICIAL_FILTRO"), dataDoEdit(EDT_DataInicial));
    Q_Pedidos->setParam(QStringLiteral("DATA_FINAL_FILTRO"), dataDoEdit(EDT_DataFinal));
    AbreListaRomaneio(*Q_Pedidos);
}

// Switches caption and field together in both grids. As title clicks sort by the column's field,
// sorting then follows whichever name is on show.
void TCF_AdicionaPedidoRomaneio::rdgNomeSocialRazaoSocialPropertiesChange()
{
    const bool razao = rdgNomeSocialRazaoSocial->ItemIndex() == 1;
    for (erp::ui::Grid *grade : {DBGrid1, DBGrid2}) {
        erp::ui::GridColumn *c = grade->column(5);
        c->setCaption(razao ? QStringLiteral("Razão Social") : QStringLiteral("Nome Fantasia"));
        c->setFieldName(razao ? QStringLiteral("RAZAO_SOCIAL_CLIENTE") : QStringLiteral("FANTASIA"));
    }
}

// Reorders a list by the clicked column by rewriting the end of its statement and opening it
// again. It takes the dataset from the column's grid, so one handler serves both lists.
void TCF_AdicionaPedidoRomaneio::CliqueTitulo(erp::ui::GridColumn *Column)
{
    Query *q = Column->grid()->dataSet();
    // The name goes into the statement's text: only a plain column name is taken, unquoted, so
    // it matches the list's upper-case aliases as the server folds them.
    const QString campo = Column->fieldName();
    static const QRegularExpression identificador(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!identificador.match(campo).hasMatch())
        throw erp::Error(QStringLiteral("Nome de coluna inválido: ") + campo);
    Ampulheta ampulheta;
    QStringList linhas = q->sql();
    const int marcador = erp::forms::UltimaLinhaCom(linhas, erp::forms::MarcadorOrderBy);
    if (marcador > 0)
        linhas = linhas.mid(0, marcador);
    else
        linhas << erp::forms::MarcadorWhere;
    linhas << erp::forms::MarcadorOrderBy << QStringLiteral("ORDER BY ") + campo;
    q->close();
    q->setSql(linhas);
    AbreListaRomaneio(*q);
}

// Reloads the current load and its order count. A blank or unreadable number converts to 0, so
// load 0 is asked for.
void TCF_AdicionaPedidoRomaneio::AbreRomaneio()
{
    Q_Pedido_Romaneio->close();
    Q_Pedido_Romaneio->setParam(QStringLiteral("CODIGO_EMPRESA"), empresa());
    Q_Pedido_Romaneio->setParam(QStringLiteral("ROMANEIO"), Value(sequencial_romaneio.toDouble()));
    Q_Pedido_Romaneio->open();
    // The count is a column of the rows themselves and is read from the current one; with no rows
    // there is nothing to read, hence the fixed "0".
    Label4->setText(
        Q_Pedido_Romaneio->isEmpty()
            ? QStringLiteral("0")
            : Q_Pedido_Romaneio->fieldByName(QStringLiteral("QUANTIDADE_REGISTROS")).asString());
}

void TCF_AdicionaPedidoRomaneio::Q_Pedido_RomaneioAfterOpen()
{
    Q_Pedido_Romaneio->fieldByName(QStringLiteral("VALOR_TOTAL"))
        .setDisplayFormat(QStringLiteral(",0.00"));
    Q_Pedido_Romaneio->fieldByName(QStringLiteral("PESO_TOTAL_PEDIDO"))
        .setDisplayFormat(QStringLiteral("###,###0.000"));
    const bool temLinhas = !Q_Pedido_Romaneio->isEmpty();
    // While the load has orders, the loading window cannot be left through the exit button.
    if (m_janela == JanelaRomaneio::Carregamento)
        B_Sair->setEnabled(!temLinhas);
    b_Remove->setEnabled(temLinhas);
    b_Remove_Todos->setEnabled(temLinhas);
    // Called after the general switching above, so that the first row's own limits have the last
    // word.
    Q_Pedido_RomaneioAfterScroll();
}

bool TCF_AdicionaPedidoRomaneio::podeRemover() const
{
    // The first window looks at the whole load, the loading window at the row's own order.
    return Q_Pedido_Romaneio->fieldByName(QStringLiteral("QDTE_EXPEDIDO")).asFloat() <= 0;
}

// Adjusts remove and move buttons to the current row. It runs one query per row change, because
// the load's highest position may have moved since the list was read.
void TCF_AdicionaPedidoRomaneio::Q_Pedido_RomaneioAfterScroll()
{
    // With no row, the buttons keep the state `Q_Pedido_RomaneioAfterOpen` gave them.
    if (!Q_Pedido_Romaneio->isActive() || Q_Pedido_Romaneio->isEmpty())
        return;
    const bool remove = podeRemover();
    b_Remove->setEnabled(remove);
    b_Remove_Todos->setEnabled(remove);
    const Value posicao = Q_Pedido_Romaneio->fieldByName(QStringLiteral("ORDEM_CARREGAMENTO"))
                              .value();
    Query q(&DataBase());
    q.setSql(
        {QStringLiteral("select /*PRG# 0231*/ max(ordem_carregamento) ordem from nuvra_ven.pedido"),
         QStringLiteral("where sequencial_romaneio = :romaneio")});
    q.setParam(QStringLiteral("romaneio"),
               Q_Pedido_Romaneio->fieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).value());
    q.open();
    const Value maior = q.field(0).value();
    // In a load of five orders, the row at 1 can only go down, the row at 5 only up, and a sole
    // order at 1 neither. A row with no position leaves both buttons on, and an unknown maximum
    // leaves the down button on.
    b_Sobe->setEnabled(posicao.isNull() || posicao.toDouble() != 1);
    b_Desce->setEnabled(posicao.isNull() || maior.isNull()
                        || posicao.toDouble() != maior.toDouble());
}

// Returns quietly if the load has no routing or the user may change integrated loads. Otherwise it
// warns and raises an abort, so whatever the caller planned next does not happen.
void TCF_AdicionaPedidoRomaneio::ValidaRomaneioIntegrado(const Value &romaneio)
{
    Q_VerificaRoteirizacao->close();
    Q_VerificaRoteirizacao->setParam(QStringLiteral("SEQUENCIAL_ROMANEIO"), romaneio);
    Q_VerificaRoteirizacao->open();
    if (Q_VerificaRoteirizacao->fieldByName(QStringLiteral("POSSUI_ROTEIRIZACAO")).asInteger() != 1)
        return;
    Query permissao(&DataBase());
    permissao.setSql({QStringLiteral("SELECT PERMITE_ALTERAR_ROM_INTEGRADO   "),
                      QStringLiteral("  FROM NUVRA_RH.FUNCIONARIO  "),
                      QStringLiteral(" WHERE USERNAME = CAST(session_user AS varchar) ")});
    permissao.open();
    // A user without an employee row is treated as not permitted.
    if (!permissao.isEmpty() && permissao.field(0).asInteger() == 1)
        return;
    erp::ui::messageDlg(QStringLiteral("Atenção! Usuário sem permissão para alterar a carga de um "
                                       "romaneio que já foi integrado no ")
                            + Q_VerificaRoteirizacao->fieldByName(QStringLiteral("ROTEIRIZADOR"))
                                  .asString()
                            + QStringLiteral("! Verifique!"),
                        erp::ui::Icon::Warning,
                        {erp::ui::Result::Ok});
    erp::abort();
}

// Sets the six order buttons according to the integration check, whose warning appears here as
// well. Just the abort is caught and turned into disabled buttons; other errors travel on to the
// caller.
void TCF_AdicionaPedidoRomaneio::HabilitaBotoesRoteirizacao(const Value &romaneio)
{
    const QList<QPushButton *> botoes
        = {b_Adiciona_Todos, b_Adiciona, b_Remove_Todos, b_Remove, b_Sobe, b_Desce};
    for (QPushButton *b : botoes)
        b->setEnabled(true);
    try {
        ValidaRomaneioIntegrado(romaneio);
    } catch (const erp::Abort &) {
        for (QPushButton *b : botoes)
            b->setEnabled(false);
    }
}

void TCF_AdicionaPedidoRomaneio::b_RomaneioClick()
{
    const Value chave = F_PesquisaGlobal5->Open(
        QStringLiteral(
            "SELECT /*PRG# 0231*/ sequencial_romaneio \"Romaneio\", data \"Data\" "
            "FROM nuvra_ven.romaneio WHERE usuario_visto = CAST(session_user AS varchar) "
            "AND expedido = 0 AND codigo_empresa = :CODIGO_EMPRESA"),
        {{QStringLiteral("CODIGO_EMPRESA"), empresa()}},
        1,
        1,
        1,
        pgWordSearch);
    // A null key means no load was chosen; the window stays as it was.
    if (chave.isNull())
        return;
    // Checked before anything is changed, so a refused load leaves the previous one in place.
    ValidaRomaneioIntegrado(chave);
    sequencial_romaneio = erp::floatToStr(chave.toDouble());
    AbreRomaneio();
    GroupBox_Romaneio->setTitle(QStringLiteral(" Romaneio Número - ") + sequencial_romaneio);
    // Must follow `AbreRomaneio`: opening fires events that set these same buttons row by row, and
    // this call overrides them.
    HabilitaBotoesRoteirizacao(chave);
    // With a load taken up, leaving is blocked and sending becomes possible.
    B_Sair->setEnabled(false);
    b_enviar->setEnabled(true);
    if (m_janela == JanelaRomaneio::Carregamento)
        existe_romaneio = 1;
}

// Runs one of the package's position functions for the current order. The function name becomes
// part of the statement's text, so pass fixed literals such as those below; the two keys are bound
// as parameters.
void TCF_AdicionaPedidoRomaneio::moveOrdem(const char *funcao)
{
    // Nothing to move without a current row (the buttons can be on over an empty load).
    if (!Q_Pedido_Romaneio->isActive() || Q_Pedido_Romaneio->isEmpty())
        return;
    const Value pedido = Q_Pedido_Romaneio->fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).value();
    const Value romaneio = Value(sequencial_romaneio.toDouble());
    // The reload comes after the transaction has ended, so the list shows the stored positions.
    DataBase().transact([&] {
        DataBase().exec(QStringLiteral("SELECT NUVRA_VEN.PKG_PEDIDO__%1($1, $2)")
                            .arg(QString::fromLatin1(funcao)),
                        {romaneio, pedido});
    });
    ReposicionaRegistro();
}

void TCF_AdicionaPedidoRomaneio::b_SobeClick()
{
    moveOrdem("ADIANTA_ORDEM_CARREGAMENTO");
}

void TCF_AdicionaPedidoRomaneio::b_DesceClick()
{
    moveOrdem("RETARDA_ORDEM_CARREGAMENTO");
}

// Reloads the load and returns to the order that was current. Its key has to be read beforehand,
// since the reload closes the dataset; finding it again keeps the selection on the moved order, so
// it can be moved several steps in a row.
void TCF_AdicionaPedidoRomaneio::ReposicionaRegistro()
{
    const Value pedido = Q_Pedido_Romaneio->isActive() && !Q_Pedido_Romaneio->isEmpty()
                             ? Q_Pedido_Romaneio->fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO"))
                                   .value()
                             : Value();
    AbreRomaneio();
    if (!pedido.isNull())
        Q_Pedido_Romaneio->locate(QStringLiteral("SEQUENCIAL_PEDIDO"), {pedido});
}

// Both statements take the orders as one array and return a single sum, but under different column
// names, so the reader uses the column's index. In the loading text a quantity in unit 'P' is
// itself the weight, while other items multiply the product's gross weight: 12.5 of 'P' plus 4
// pieces of 2.2 gives 12.5 + 8.8 = 21.3. The other window leaves the weight of each order to a
// database function.
QString TCF_AdicionaPedidoRomaneio::textoPeso() const
{
    if (m_janela == JanelaRomaneio::Carregamento)
        return QStringLiteral(
            "SELECT /*PRG# 6544*/ SUM(COALESCE(CASE WHEN ITEM_PEDIDO.TIPO_UNIDADE_MEDIDA = 'P'\n"
            "       THEN ITEM_PEDIDO.QUANTIDADE ELSE PRODUTO.PESO_BRUTO * ITEM_PEDIDO.QUANTIDADE "
            "END, 0)) PESO_BRUTO\n"
            "FROM NUVRA_VEN.PEDIDO, NUVRA_VEN.ITEM_PEDIDO, NUVRA_VEN.PRODUTO\n"
            " WHERE PEDIDO.SEQUENCIAL_PEDIDO > 0\n"
            "AND  PEDIDO.SEQUENCIAL_PEDIDO    = ITEM_PEDIDO.SEQUENCIAL_PEDIDO\n"
            "AND  PRODUTO.SEQUENCIAL_PRODUTO  = ITEM_PEDIDO.SEQUENCIAL_PRODUTO\n"
            "AND PEDIDO.SEQUENCIAL_PEDIDO = ANY (CAST(:PEDIDOS AS numeric[]))");
    return QStringLiteral(
        "SELECT SUM(PESO_TOTAL_PEDIDO) PESO_TOTAL_PEDIDO \n"
        "FROM ( \n"
        "SELECT \n"
        " NUVRA_VEN.CALCULA_PESO_ITENS_PEDIDO(PEDIDO.SEQUENCIAL_PEDIDO) PESO_TOTAL_PEDIDO \n"
        "FROM NUVRA_VEN.PEDIDO \n"
        "WHERE PEDIDO.SEQUENCIAL_PEDIDO > 0 \n"
        "AND PEDIDO.SEQUENCIAL_PEDIDO = ANY (CAST(:PEDIDOS AS numeric[]))\n"
        "     ) X");
}

void TCF_AdicionaPedidoRomaneio::AtualizaPeso()
{
    if (!Q_Pedido_Romaneio->isActive() || Q_Pedido_Romaneio->isEmpty())
        return;
    Query q(&DataBase());
    q.setSqlText(textoPeso());
    // One array parameter keeps the statement the same however many orders the load has.
    q.setParam(QStringLiteral("PEDIDOS"),
               Value(listaChaves(*Q_Pedido_Romaneio, QStringLiteral("SEQUENCIAL_PEDIDO"))));
    q.open();
    Label5->setText(erp::formatFloat(QStringLiteral("###,###,##0.000"), q.field(0).asFloat())
                    + QStringLiteral(" KG"));
}

void TCF_AdicionaPedidoRomaneio::FormCanResize()
{
    AjustaLayout();
}

// Places lists, button panels and observation from the current sizes. It can be repeated freely,
// as it works everything out anew from the panels' measures.
void TCF_AdicionaPedidoRomaneio::AjustaLayout()
{
    QWidget *meio = GroupBox_Pedidos->parentWidget();
    const int largura = meio->width();
    const int altura = meio->height();
    auto *direcaoSetas = static_cast<QBoxLayout *>(Panel_Botoes->layout());
    // The previous pass may have left the arrows in a row; they are put back in a column before
    // measuring, or the width taken would be that of the row. The cast holds because `empilha`
    // gave the panel a box layout.
    direcaoSetas->setDirection(QBoxLayout::TopToBottom);
    const int setas = Panel_Botoes->sizeHint().width();
    const int moves = Panel_SobeDesce->sizeHint().width();
    // With 1200 of width, 46 for the arrows and 40 for the moves, the candidates get (1200 - 86) /
    // 2 = 557 and the load 547, which leaves 10 free at the right edge. The lower bound of 0
    // covers a panel not yet sized.
    const int grupo = std::max(0, (largura - setas - moves) / 2);
    const int carga = std::max(0, grupo - 10);
    // Side by side while each list shows its orders whole up to the customer; in a narrower
    // window the load goes under the candidates, the arrows between them, and each list takes
    // the window's width.
    if (grupo >= larguraAteCliente(DBGrid1) && carga >= larguraAteCliente(DBGrid2)) {
        GroupBox_Pedidos->setGeometry(0, 0, grupo, altura);
        Panel_Botoes->setGeometry(grupo, 0, setas, altura);
        GroupBox_Romaneio->setGeometry(grupo + setas, 0, carga, altura);
        Panel_SobeDesce->setGeometry(grupo + setas + carga, 0, moves, altura);
    } else {
        direcaoSetas->setDirection(QBoxLayout::LeftToRight);
        // Measured after the change of direction, so this is the height of one row of buttons.
        // With 600 of height and a row of 40, each list gets 280; the lower one takes the
        // remainder, including an odd pixel.
        const int linhaSetas = Panel_Botoes->sizeHint().height();
        const int cima = std::max(0, (altura - linhaSetas) / 2);
        const int baixo = std::max(0, altura - cima - linhaSetas);
        GroupBox_Pedidos->setGeometry(0, 0, largura, cima);
        Panel_Botoes->setGeometry(0, cima, largura, linhaSetas);
        GroupBox_Romaneio->setGeometry(0, cima + linhaSetas, std::max(0, largura - moves), baixo);
        Panel_SobeDesce->setGeometry(largura - moves, cima + linhaSetas, moves, baixo);
    }
    // The observation spans the load group's width, its label aligned with the group.
    QWidget *topo = Edit1->parentWidget();
    // The load group and the observation lie in different branches of the window, so the position
    // is converted through the form, their common ancestor. It has to follow the placement above,
    // because it reads the group's new geometry.
    const QPoint inicio = GroupBox_Romaneio->mapTo(this, QPoint(0, 0));
    const int esquerda = std::max(0, topo->mapFrom(this, inicio).x());
    const int rotuloLargura = Label_Observacoes->sizeHint().width();
    const int y = (topo->height() - Edit1->sizeHint().height()) / 2;
    Label_Observacoes->setGeometry(esquerda,
                                   (topo->height() - Label_Observacoes->sizeHint().height()) / 2,
                                   rotuloLargura,
                                   Label_Observacoes->sizeHint().height());
    // The right edge uses the position before it was limited to 0, so it still meets the group's
    // edge. A group starting at 300 in this panel and 547 wide ends at 847; with a label of 80,
    // the edit starts at 382 and is 465 wide.
    const int direita = topo->mapFrom(this, inicio).x() + GroupBox_Romaneio->width();
    Edit1->setGeometry(esquerda + rotuloLargura + 2,
                       y,
                       std::max(0, direita - esquerda - rotuloLargura - 2),
                       Edit1->sizeHint().height());
}

// Computes the width a group needs to show its columns from the first through the customer's name,
// including row header, frame, scroll bar and margins. `AjustaLayout` compares it with the space
// available to choose between side by side and stacked.
int TCF_AdicionaPedidoRomaneio::larguraAteCliente(erp::ui::Grid *grade) const
{
    // The customer's name is the sixth column of every list of the windows.
    const int cliente = grade->column(5)->index();
    const QHeaderView *colunas = grade->horizontalHeader();
    const QHeaderView *linhas = grade->verticalHeader();
    auto *grupo = static_cast<QWidget *>(grade->parent());
    const QMargins fora = grupo->contentsMargins() + grupo->layout()->contentsMargins();
    // Position plus size of the customer column already covers the columns before it. The scroll
    // bar is counted even when hidden, so its appearance does not cover the name.
    return colunas->sectionPosition(cliente) + colunas->sectionSize(cliente)
           + (linhas->isHidden() ? 0 : linhas->sizeHint().width()) + 2 * grade->frameWidth()
           + grade->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grade) + fora.left()
           + fora.right();
}

// Reacts to the size changes of the two panels without a layout. It reads both `GroupBox_Pedidos`
// and `Edit1`, so these must exist before a resize event arrives. The event still goes on to the
// base form.
bool TCF_AdicionaPedidoRomaneio::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize
        && (watched == GroupBox_Pedidos->parentWidget() || watched == Edit1->parentWidget()))
        erp::ui::guard([this] { FormCanResize(); });
    return TF_Single_Form5::eventFilter(watched, event);
}
