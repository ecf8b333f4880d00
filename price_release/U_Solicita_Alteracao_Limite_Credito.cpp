/*
 * Lists credit limit requests for a period and a customer, and lets the user create, change and
 * delete them through a separate editor window. MainTable is shared: the grid shows it, the editor
 * receives it for each operation, and its events fill in new rows and run the editor's checks
 * before a post. FormCreate must run before the buttons are used, because it builds the editor.
 * FormShow loads the list and then checks the user's permission, closing the window when it is
 * refused. The filter edits take effect when AbreSolicitacoes copies them into the query's
 * parameters.
 */
#include "price_release/U_Solicita_Alteracao_Limite_Credito.h"

#include "core/Error.h"
#include "core/Format.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "forms/U_PesquisaGlobal5.h"
#include "frame/Rotinas.h"
#include "frame/U_Datamodule_Library.h"
#include "price_release/SolicitacaoLimiteSql.h"
#include "price_release/U_Solicita_Alteracao_Limite_Credito_Detalhe.h"
#include "ui/Clock.h"
#include "ui/Dialogs.h"
#include "ui/Grid.h"
#include "ui/Handlers.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

using erp::Value;
using erp::db::Query;

TF_Solicita_Alteracao_Limite_Credito *F_Solicita_Alteracao_Limite_Credito = nullptr;

namespace {

// Used both to fill INFO_SITUACAO in a new row and to pick the rows painted red, so it must equal
// the text the list's query gives for a pending request.
const QString kPendente = QStringLiteral("Pendente");
const QString kMascaraValor = QStringLiteral("###,###,##0.00");

// The query is a child of dono, which frees it, so callers keep a plain pointer and must not
// delete it.
Query *consulta(QObject *dono, const QString &nome, const QString &texto)
{
    auto *q = new Query(&DataBase(), dono);
    q->setObjectName(nome);
    q->setSqlText(texto);
    return q;
}

/// Hands the keys of the customer edit to the window's key handler.
class TeclasCliente : public QObject
{
public:
    // The window is also the QObject parent, so the filter is freed with it and m_janela stays
    // valid while the filter is in use.
    TeclasCliente(TF_Solicita_Alteracao_Limite_Credito *janela)
        : QObject(janela)
        , m_janela(janela)
    {}

protected:
    // Returning true consumes the key press, and that happens just when the handler changed the
    // key. F3 is passed on as 114, comes back as 0 and stops here; Tab comes back unchanged and
    // goes on to the edit as usual.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int tecla = static_cast<QKeyEvent *>(event)->key();
        int key = tecla == Qt::Key_F3 ? 114 : tecla;
        const int antes = key;
        erp::ui::guard([&] { m_janela->edtClienteKeyDown(key); });
        return key != antes;
    }

private:
    TF_Solicita_Alteracao_Limite_Credito *m_janela; // not owned: the parent
};

} // namespace

TF_Solicita_Alteracao_Limite_Credito::TF_Solicita_Alteracao_Limite_Credito(QObject *owner)
    : TF_EntryGrid5(owner)
{
    setName(QStringLiteral("F_Solicita_Alteracao_Limite_Credito"));
    setCaption(QStringLiteral("Solicitação de Limite de Crédito"));
    // The global points to the window built last; the destructor clears it only if it still points
    // to the window being destroyed, so closing an older one does not drop a newer one.
    F_Solicita_Alteracao_Limite_Credito = this;

    MainTable->setSqlText(TextoSolicitacoesLimite());
    // Unset, the period and the customer select nothing: the order window's road holds only the
    // request it files.
    for (const char *p : {"DATA_INICIO", "DATA_FINAL", "codigo_cliente"})
        MainTable->setParam(QString::fromUtf8(p), Value());
    UPD_MainTable->insertSql = QStringList{TextoInsereSolicitacaoLimite()};
    UPD_MainTable->modifySql = QStringList{TextoAlteraSolicitacaoLimite()};
    UPD_MainTable->deleteSql = QStringList{TextoExcluiSolicitacaoLimite()};
    Q_ValidaUsuario = consulta(this,
                               QStringLiteral("Q_ValidaUsuario"),
                               TextoValidaUsuarioSolicitacao());
    Q_Cliente = consulta(this, QStringLiteral("Q_Cliente"), TextoClienteSolicitacao());

    auto *filtro = new QWidget(this);
    filtro->setObjectName(QStringLiteral("pnlFiltro"));
    auto *linha = new QHBoxLayout(filtro);
    linha->setContentsMargins(4, 4, 4, 4);
    auto rotulo = [filtro, linha](const QString &texto) {
        auto *l = new QLabel(texto, filtro);
        linha->addWidget(l);
        return l;
    };
    auto data = [filtro, linha](const QString &nome) {
        auto *d = new QDateEdit(filtro);
        d->setObjectName(nome);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        d->setCalendarPopup(true);
        linha->addWidget(d);
        return d;
    };
    rotulo(QStringLiteral("Período"));
    edtDataInicial = data(QStringLiteral("edtDataInicial"));
    rotulo(QStringLiteral("a"));
    edtDataFinal = data(QStringLiteral("edtDataFinal"));
    linha->addSpacing(12);
    rotulo(QStringLiteral("Cliente"));
    edtCliente = new QLineEdit(filtro);
    edtCliente->setObjectName(QStringLiteral("edtCliente"));
    edtCliente->setMaximumWidth(90);
    linha->addWidget(edtCliente);
    B_ClienteSolicitaLimite = new QToolButton(filtro);
    B_ClienteSolicitaLimite->setObjectName(QStringLiteral("B_ClienteSolicitaLimite"));
    B_ClienteSolicitaLimite->setText(QStringLiteral("..."));
    linha->addWidget(B_ClienteSolicitaLimite);
    lblCliente = rotulo(QStringLiteral("< Todos >"));
    lblCliente->setObjectName(QStringLiteral("lblCliente"));
    linha->addStretch(1);
    Cliente->addWidget(filtro);

    // The grid's two other members set below are further names for this same object, not separate
    // views, so a change made through one shows through all.
    gridManutencaoCredito = new erp::ui::Grid(this, erp::ui::Grid::Kind::BandedTableView);
    gridManutencaoCredito->setObjectName(QStringLiteral("gridManutencaoCredito"));
    gridManutencaoCreditoDBBandedTableView1 = gridManutencaoCredito;
    cxGridBandTV = gridManutencaoCredito;
    Cliente->addWidget(gridManutencaoCredito, 1);
    const int solicitacao = gridManutencaoCredito->addBand(QStringLiteral("Solicitação"));
    const int aprovacao = gridManutencaoCredito->addBand(QStringLiteral("Aprovação"));
    struct Coluna
    {
        int banda;
        const char *campo;
        const char *titulo;
        int largura;
    };
    // The order here is the order in which columns are added, and each campo is the field name the
    // column is created with. Captions such as Valor, Data and Usuário appear once in each band,
    // so the band tells the requested value from the approved one.
    const Coluna colunas[] = {
        {solicitacao, "ID_LIMITE_SOLICITACAO", "ID", 90},
        {solicitacao, "ORIGEM_SOLICITACAO", "Origem", 110},
        {solicitacao, "CODIGO_CLIENTE", "Código Cliente", 90},
        {solicitacao, "RAZAO_SOCIAL", "Razão Social", 180},
        {solicitacao, "DATA", "Data", 150},
        {solicitacao, "USUARIO", "Usuário", 90},
        {solicitacao, "MOTIVO", "Motivo", 180},
        {solicitacao, "VALOR_SOLICITADO", "Valor", 100},
        {aprovacao, "VALOR_APROVADO", "Valor", 100},
        {aprovacao, "DATA_APROVACAO", "Data", 150},
        {aprovacao, "USUARIO_APROVACAO", "Usuário", 90},
        {aprovacao, "INFO_SITUACAO", "Situação", 100},
    };
    for (const Coluna &c : colunas) {
        // The two values share a caption: the approval's column is named after its own field.
        const QString campo = QString::fromUtf8(c.campo);
        erp::ui::GridColumn *col = gridManutencaoCredito
                                       ->addColumn(campo,
                                                   QString::fromUtf8(c.titulo),
                                                   c.largura,
                                                   QStringLiteral(
                                                       "gridManutencaoCreditoDBBandedTableView1")
                                                       + campo);
        col->setBand(c.banda);
    }
    gridManutencaoCredito->setBandHeadersVisible(true);
    gridManutencaoCredito->setReadOnly(true);
    gridManutencaoCredito->setDataSet(MainTable);
    // The painting handler reads MainTable by row number, so the grid has to stay attached to that
    // same query.
    gridManutencaoCredito->onCustomDrawCell =
        [this](int row, erp::ui::GridColumn *column, erp::ui::CellStyle &style) {
            gridManutencaoCreditoDBBandedTableView1CustomDrawCell(row, column, style);
        };
    erp::ui::bind(gridManutencaoCredito, &erp::ui::Grid::dblClick, this, [this] {
        gridManutencaoCreditoDBBandedTableView1CellDblClick();
    });

    PopupMenu1->addSeparator();
    Localiza1 = new erp::forms::MenuItem(PopupMenu1,
                                         QStringLiteral("Localiza1"),
                                         QStringLiteral("&Localiza"),
                                         QKeySequence(Qt::Key_F9));
    addAction(Localiza1);
    Localiza1->OnClick = [this] { Localiza1Click(); };

    onCreate = [this] { FormCreate(); };
    onShow = [this] { FormShow(); };
    onClose = [this](erp::ui::CloseAction &action) { FormClose(action); };
    MainTable->afterInsert = [this](Query &) { MainTableAfterInsert(); };
    // This replaces the plain base handler with the window's own, which calls the base version
    // itself before setting the display formats.
    MainTable->afterOpen = [this](Query &) { MainTableAfterOpen(); };
    // Every way of storing a request (the editor's save, its close question, its save-and-new)
    // posts the row: its checks run there.
    MainTable->beforePost = [this](Query &) {
        if (m_detalhe)
            m_detalhe->ValidaCampos();
    };
    B_Novo->OnClick = [this] { B_NovoClick(); };
    B_Altera->OnClick = [this] { B_AlteraClick(); };
    B_Exclui->OnClick = [this] { B_ExcluiClick(); };
    B_Localiza->OnClick = [this] { B_LocalizaClick(); };
    B_Print->OnClick = [this] { B_PrintClick(); };
    erp::ui::bind(B_ClienteSolicitaLimite, &QToolButton::clicked, this, [this] {
        B_ClienteSolicitaLimiteClick();
    });
    // Leaving the edit checks the customer and shows the name, but does not reload the list.
    setExitHandler(edtCliente, [this] { edtClienteExit(); });
    edtCliente->installEventFilter(new TeclasCliente(this));
}

// The order matters. The beforePost handler tests m_detalhe only for null, and the pointer is not
// reset by the delete, so the handler is detached first; a post made while the editor is being
// destroyed then cannot call into it. MainTable is still alive here because the base class is
// destroyed after this body.
TF_Solicita_Alteracao_Limite_Credito::~TF_Solicita_Alteracao_Limite_Credito()
{
    // The editor works on this window's query: it goes first.
    MainTable->beforePost = nullptr;
    delete m_detalhe; // clears its global
    if (F_Solicita_Alteracao_Limite_Credito == this)
        F_Solicita_Alteracao_Limite_Credito = nullptr;
}

// The editor is created without an owner, which is why the destructor deletes it. The period
// starts as today to today, so the first showing lists a single day's range.
void TF_Solicita_Alteracao_Limite_Credito::FormCreate()
{
    TF_EntryGrid5::FormCreate();
    m_detalhe = erp::ui::create<TF_Solicita_Alteracao_Limite_Credito_Detalhe>(nullptr);
    F_Solicita_Alteracao_Limite_Credito_Detalhe = m_detalhe;
    const QDate hoje = erp::ui::localNow().date();
    edtDataInicial->setDate(hoje);
    edtDataFinal->setDate(hoje);
}

double TF_Solicita_Alteracao_Limite_Credito::CodigoClienteFiltro() const
{
    double codigo = 0;
    return erp::parseFloat(edtCliente->text(), codigo) ? codigo : 0;
}

// Reads the filter edits at the moment of the call, so every reload uses what is typed now. A
// QDateTime built from a valid date and an empty QTime stands at midnight, so with both edits on
// today, both bounds are today at 00:00 and the end date carries no time of day. The query is
// closed first so that the open runs it again with the new values.
void TF_Solicita_Alteracao_Limite_Credito::AbreSolicitacoes()
{
    MainTable->close();
    MainTable->setParam(QStringLiteral("codigo_cliente"), Value(CodigoClienteFiltro()));
    MainTable->setParam(QStringLiteral("DATA_INICIO"),
                        Value(QDateTime(edtDataInicial->date(), QTime())));
    MainTable->setParam(QStringLiteral("DATA_FINAL"),
                        Value(QDateTime(edtDataFinal->date(), QTime())));
    MainTable->open();
}

// The list is loaded before the permission is checked, so a refused user's window still opens its
// query; FormClose closes it. Q_ValidaUsuario is reopened on each showing, so a changed company or
// permission is picked up without rebuilding the window.
void TF_Solicita_Alteracao_Limite_Credito::FormShow()
{
    TF_EntryGrid5::FormShow();
    AbreSolicitacoes();
    Q_ValidaUsuario->close();
    Q_ValidaUsuario->setParam(QStringLiteral("CODIGO_EMPRESA"), EmpresaAtual());
    Q_ValidaUsuario->open();
    ValidaPermissaoSolicitacao();
}

// Two conditions must hold in turn: the credit analysis control is on, and the user may request
// credit. No row counts as the control being off. SOLICITAR_CREDITO is read only when ativo is
// true, which keeps the field from being read on an empty result. The message follows the first
// condition that failed: control on with SOLICITAR_CREDITO at 0 gives the permission text,
// anything else the parameter text.
void TF_Solicita_Alteracao_Limite_Credito::ValidaPermissaoSolicitacao()
{
    const Query &q = *Q_ValidaUsuario;
    const bool ativo = !q.isEmpty()
                       && Q_ValidaUsuario
                                  ->fieldByName(QStringLiteral("ATIVAR_CONTROLE_ANALI_CREDITO"))
                                  .asInteger()
                              != 0;
    const bool permitido
        = ativo
          && Q_ValidaUsuario->fieldByName(QStringLiteral("SOLICITAR_CREDITO")).asInteger() != 0;
    if (permitido)
        return;
    erp::ui::messageDlg(
        ativo
            ? QStringLiteral("Atenção! Usuário concectado não possui permissão para Solicitar "
                             "Crédito! Por favor, verifique em Parâmetros de Vendas, abas Crédito "
                             "e Cobrança, Análise de Crédito.")
            : QStringLiteral("Atenção! Só é permitido utilizar esse programa se o Parâmetro de "
                             "Vendas \"Ativar Controle de Análise de Crédito\" estiver marcado. "
                             "Por favor, verifique!"),
        erp::ui::Icon::Error,
        {erp::ui::Result::Ok});
    // The window is still being shown: it closes once the show is over.
    QTimer::singleShot(0, this, [this] { erp::ui::guard([this] { close(); }); });
}

void TF_Solicita_Alteracao_Limite_Credito::FormClose(erp::ui::CloseAction &Action)
{
    TF_EntryGrid5::FormClose(Action);
    MainTable->close();
}

// Gives a new request its key, date, user and origin before the editor shows it. SITUACAO holds
// the stored code P, and INFO_SITUACAO the text the grid shows; both are set because the text is
// not derived from the code here, and the red painting looks at the text. Changing one means
// changing the other.
void TF_Solicita_Alteracao_Limite_Credito::MainTableAfterInsert()
{
    Query &q = *MainTable;
    q.fieldByName(QStringLiteral("ID_LIMITE_SOLICITACAO"))
        .setValue(Value(ProximoSequencial(QStringLiteral("NUVRA_FIN.SQ_LIMITE_SOLICITACAO"))));
    q.fieldByName(QStringLiteral("DATA")).setValue(Value(DataServidor()));
    q.fieldByName(QStringLiteral("USUARIO")).setValue(Value(UsuarioBanco()));
    q.fieldByName(QStringLiteral("SITUACAO")).setValue(Value(QStringLiteral("P")));
    q.fieldByName(QStringLiteral("INFO_SITUACAO")).setValue(Value(kPendente));
    q.fieldByName(QStringLiteral("ORIGEM")).setValue(Value(QStringLiteral("MA")));
}

void TF_Solicita_Alteracao_Limite_Credito::MainTableAfterOpen()
{
    TF_EntryGrid5::MainTableAfterOpen();
    // The formats sit on the field objects, so they are applied after each open. The mask groups
    // thousands and keeps two decimals and at least one whole digit, so zero shows as a zero
    // amount instead of a blank.
    for (const char *campo : {"VALOR_SOLICITADO", "VALOR_APROVADO"})
        MainTable->fieldByName(QString::fromUtf8(campo)).setDisplayFormat(kMascaraValor);
}

// Unlike the change and delete buttons, this one does not call the base handler; the editor does
// the insert on MainTable. The reload afterwards goes through B_Localiza, so the list is read
// again under the current filter, and a request outside that period or customer may not appear in
// it.
void TF_Solicita_Alteracao_Limite_Credito::B_NovoClick()
{
    m_detalhe->NovoRegistro(*MainTable);
    B_Localiza->Click();
}

// The base handler runs first, then the editor is handed MainTable and works on its current row,
// so nothing may move the cursor between the two calls.
void TF_Solicita_Alteracao_Limite_Credito::B_AlteraClick()
{
    TF_EntryGrid5::B_AlteraClick();
    m_detalhe->AlteraRegistro(*MainTable);
}

void TF_Solicita_Alteracao_Limite_Credito::B_ExcluiClick()
{
    TF_EntryGrid5::B_ExcluiClick();
    m_detalhe->ExcluiRegistro(*MainTable, true, 0);
}

// The rows are reloaded first, then edtClienteExit brings the name beside the code into step with
// the text just used as the filter.
void TF_Solicita_Alteracao_Limite_Credito::B_LocalizaClick()
{
    TF_EntryGrid5::B_LocalizaClick();
    AbreSolicitacoes();
    edtClienteExit();
}

// F9 and the popup item press the button instead of calling the handler, so all three ways run the
// same code.
void TF_Solicita_Alteracao_Limite_Credito::Localiza1Click()
{
    B_Localiza->Click();
}

void TF_Solicita_Alteracao_Limite_Credito::B_PrintClick()
{
    TF_EntryGrid5::B_PrintClick();
}

// A null result means that no customer was chosen, and the typed code stays as it was. Setting the
// text from code does not count as leaving the edit, so the exit handler is called by hand to look
// up the name. The list itself waits for the next search.
void TF_Solicita_Alteracao_Limite_Credito::B_ClienteSolicitaLimiteClick()
{
    const Value v = F_PesquisaGlobal5
                        ->Open(TextoPesquisaClienteSolicitacao(), 1, 2, 3, pgWordSearch, QString());
    if (v.isNull())
        return;
    edtCliente->setText(v.toString());
    edtClienteExit();
}

void TF_Solicita_Alteracao_Limite_Credito::edtClienteExit()
{
    const QString texto = edtCliente->text().trimmed();
    double codigo = 0;
    const bool numero = erp::parseFloat(texto, codigo);
    if (texto.isEmpty() || (numero && codigo == 0)) {
        lblCliente->setText(QStringLiteral("< Todos >"));
        return;
    }
    Q_Cliente->close();
    Q_Cliente->setParam(QStringLiteral("CODIGO_CLIENTE"), numero ? Value(codigo) : Value());
    Q_Cliente->open();
    if (Q_Cliente->isEmpty()) {
        erp::ui::messageDlg(QStringLiteral("Cliente não Cadastrado no Sistema!"),
                            erp::ui::Icon::Warning,
                            {erp::ui::Result::Ok});
        // The code is cleared before the abort, so the next reload is not filtered by an unknown
        // customer. The abort also keeps the line below from reading a name out of an empty
        // result.
        edtCliente->clear();
        lblCliente->setText(QStringLiteral("< Todos >"));
        erp::abort();
    }
    lblCliente->setText(Q_Cliente->fieldByName(QStringLiteral("RAZAO_SOCIAL")).asString());
}

void TF_Solicita_Alteracao_Limite_Credito::edtClienteKeyDown(int &Key)
{
    if (Key != 114)
        return;
    // Clearing the key before the search opens marks it as handled even if the user cancels; the
    // event filter compares this value to decide whether to consume the key press.
    Key = 0;
    B_ClienteSolicitaLimiteClick();
}

// Runs for a cell but decides by its row, so the whole row takes one colour. The selected row is
// handled first and returns, so a pending request that is selected shows white on dark blue, not
// red.
void TF_Solicita_Alteracao_Limite_Credito::gridManutencaoCreditoDBBandedTableView1CustomDrawCell(
    int row, erp::ui::GridColumn *, erp::ui::CellStyle &style)
{
    if (style.selected) {
        style.text = Qt::white;
        style.background = QColor(10, 36, 106);
        return;
    }
    const erp::db::Field *situacao = MainTable->findField(QStringLiteral("INFO_SITUACAO"));
    // valueAt reads the row being painted; fieldByName would give the current row and colour the
    // lines by the wrong request.
    if (situacao && MainTable->valueAt(row, situacao->index()).toString() == kPendente)
        style.text = Qt::red;
}

void TF_Solicita_Alteracao_Limite_Credito::gridManutencaoCreditoDBBandedTableView1CellDblClick()
{
    // Only on a row: changing an empty list would start a new request.
    if (B_Altera->isEnabled())
        B_Altera->Click();
}
