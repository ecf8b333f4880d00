/*
 * Builds the price-release detail form in its constructor, without connecting signals or binding
 * data here. Small helpers create each widget under its parent with an object name, then apply
 * what its role needs: editable field, read-only display, search button or check box. The
 * constructor fills three framed panels, whose grid layouts are made together with their frames,
 * and adds them to Cliente in order. The tab chain comes last, once the widgets it links exist.
 */
#include "price_release/C_LiberacaoPrecoDetalhe.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

// T needs a constructor taking a parent widget. The parent owns the result, so callers never
// delete it; the object name lets it be found by name among the parent's children.
template<class T>
T *cria(QWidget *pai, const char *nome)
{
    auto *w = new T(pai);
    w->setObjectName(QString::fromUtf8(nome));
    return w;
}

QLabel *rotulo(QWidget *pai, const char *nome, const char *texto)
{
    auto *l = cria<QLabel>(pai, nome);
    // Decoded as UTF-8 because the captions carry accents, as in "Condição"; reading the bytes as
    // Latin-1 would garble them.
    l->setText(QString::fromUtf8(texto));
    return l;
}

QLineEdit *edit(QWidget *pai, const char *nome, int largura)
{
    auto *e = cria<QLineEdit>(pai, nome);
    e->setFixedWidth(largura);
    return e;
}

// A name shown beside a code: never typed into.
QLineEdit *mostra(QWidget *pai, const char *nome, int largura = 0)
{
    auto *e = cria<QLineEdit>(pai, nome);
    e->setReadOnly(true);
    // Read-only alone would still let the field take focus; this keeps both Tab and clicks from
    // landing on it.
    e->setFocusPolicy(Qt::NoFocus);
    // A width of 0 means the field may grow: DBEdit10 starts at 260 pixels or more and follows its
    // column, while DBEdit15 stays at 110.
    if (largura > 0)
        e->setFixedWidth(largura);
    else
        e->setMinimumWidth(260);
    return e;
}

QToolButton *pesquisa(QWidget *pai, const char *nome, const char *dica)
{
    auto *b = cria<QToolButton>(pai, nome);
    b->setText(QStringLiteral("..."));
    b->setToolTip(QString::fromUtf8(dica));
    // Clicking the button leaves the focus in the field being edited, and Tab passes over it.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QCheckBox *caixa(QWidget *pai, const char *nome, const char *texto)
{
    auto *c = cria<QCheckBox>(pai, nome);
    c->setText(QString::fromUtf8(texto));
    return c;
}

QFrame *painel(QWidget *pai, const char *nome)
{
    auto *p = cria<QFrame>(pai, nome);
    p->setFrameShape(QFrame::StyledPanel);
    // Constructing the layout with the frame as parent also installs it as the frame's layout,
    // which is where grade finds it.
    auto *g = new QGridLayout(p);
    g->setContentsMargins(8, 6, 8, 6);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(4);
    return p;
}

// The cast is unchecked, so pass only frames made by painel, whose layout is a QGridLayout.
QGridLayout *grade(QFrame *p)
{
    return static_cast<QGridLayout *>(p->layout());
}

} // namespace

TCF_LiberacaoPrecoDetalhe::TCF_LiberacaoPrecoDetalhe(QObject *owner)
    : TF_DetailGrid5(owner)
{
    setName(QStringLiteral("F_LiberacaoPrecoDetalhe"));
    setCaption(QStringLiteral("Detalhes da Liberação de Preço"));

    PanelChaves = painel(this, "PanelChaves");
    QGridLayout *g = grade(PanelChaves);
    int linha = 0;
    // Places one key row: label, code, search button and name in columns 0 to 3. It captures linha
    // by reference and advances it, so the order of the calls is the order of the rows.
    auto chave = [&](QLabel *l, QLineEdit *e, QToolButton *b, QLineEdit *nome) {
        g->addWidget(l, linha, 0);
        g->addWidget(e, linha, 1);
        g->addWidget(b, linha, 2);
        g->addWidget(nome, linha, 3);
        ++linha;
    };
    Label3 = rotulo(PanelChaves, "Label3", "Representante");
    DBEdit3 = edit(PanelChaves, "DBEdit3", 80);
    SpeedButton2 = pesquisa(PanelChaves, "SpeedButton2", "Pesquisa Representantes");
    DBEdit10 = mostra(PanelChaves, "DBEdit10");
    chave(Label3, DBEdit3, SpeedButton2, DBEdit10);
    Label1 = rotulo(PanelChaves, "Label1", "Cliente");
    DBEdit1 = edit(PanelChaves, "DBEdit1", 80);
    SpeedButton8 = pesquisa(PanelChaves, "SpeedButton8", "Pesquisa Clientes");
    DBEdit11 = mostra(PanelChaves, "DBEdit11");
    chave(Label1, DBEdit1, SpeedButton8, DBEdit11);
    cxDBCheckBox2 = caixa(PanelChaves, "cxDBCheckBox2", "Liberar Rede");
    // The check box has no code or button, so it bypasses chave and must advance linha itself: it
    // takes row 2 under the client's name, and the price table row follows at 3.
    g->addWidget(cxDBCheckBox2, linha++, 3);
    Label5 = rotulo(PanelChaves, "Label5", "Tabela de Preço");
    DBEdit5 = edit(PanelChaves, "DBEdit5", 80);
    SpeedButton3 = pesquisa(PanelChaves, "SpeedButton3", "Pesquisa Tabela de Preços");
    DBEdit12 = mostra(PanelChaves, "DBEdit12");
    chave(Label5, DBEdit5, SpeedButton3, DBEdit12);
    Label6 = rotulo(PanelChaves, "Label6", "Condição");
    DBEdit6 = edit(PanelChaves, "DBEdit6", 80);
    SpeedButton4 = pesquisa(PanelChaves, "SpeedButton4", "Pesquisa Condições de Pagamento");
    DBEdit13 = mostra(PanelChaves, "DBEdit13");
    chave(Label6, DBEdit6, SpeedButton4, DBEdit13);
    Label2 = rotulo(PanelChaves, "Label2", "Produto");
    DBEdit2 = edit(PanelChaves, "DBEdit2", 80);
    SpeedButton1 = pesquisa(PanelChaves, "SpeedButton1", "Pesquisa Produtos");
    DBEdit14 = mostra(PanelChaves, "DBEdit14");
    chave(Label2, DBEdit2, SpeedButton1, DBEdit14);
    Label7 = rotulo(PanelChaves, "Label7", "Data");
    AdrockDBDateTimeEdit1 = edit(PanelChaves, "AdrockDBDateTimeEdit1", 90);
    g->addWidget(Label7, linha, 0);
    // There is no search button on this row, so the date spans columns 1 and 2; its 90 pixels then
    // need not widen the column of 80-pixel code fields.
    g->addWidget(AdrockDBDateTimeEdit1, linha, 1, 1, 2);
    // Spare width goes to the name column, where the fields have a minimum but no fixed width.
    g->setColumnStretch(3, 1);
    Cliente->addWidget(PanelChaves);

    PanelQuantidade = painel(this, "PanelQuantidade");
    Label9 = rotulo(PanelQuantidade, "Label9", "Quantidade Prevista");
    DBEdit9 = edit(PanelQuantidade, "DBEdit9", 110);
    grade(PanelQuantidade)->addWidget(Label9, 0, 0);
    grade(PanelQuantidade)->addWidget(DBEdit9, 0, 1);
    // Column 2 is empty and absorbs the spare width, keeping the label and field together.
    grade(PanelQuantidade)->setColumnStretch(2, 1);
    Cliente->addWidget(PanelQuantidade);

    PanelPrecos = painel(this, "PanelPrecos");
    QGridLayout *p = grade(PanelPrecos);
    Label8 = rotulo(PanelPrecos, "Label8", "Preço Anterior");
    DBEdit15 = mostra(PanelPrecos, "DBEdit15", 110);
    Label4 = rotulo(PanelPrecos, "Label4", "Preço Liberado");
    DBEdit4 = edit(PanelPrecos, "DBEdit4", 110);
    cxDBCheckBox3 = caixa(PanelPrecos, "cxDBCheckBox3", "Forçar Venda Liberada");
    cxDBCheckBox3->setToolTip(QStringLiteral("A venda para o produto ficará liberada, "
                                             "independentemente de estar bloqueada na tabela de "
                                             "preços"));
    Label10 = rotulo(PanelPrecos, "Label10", "Preço Custo Anterior");
    DBEdit16 = mostra(PanelPrecos, "DBEdit16", 110);
    Label11 = rotulo(PanelPrecos, "Label11", "Preço Custo Liberado");
    DBEdit7 = edit(PanelPrecos, "DBEdit7", 110);
    cxDBCheckBox1 = caixa(PanelPrecos, "cxDBCheckBox1", "Altera Preço Custo");
    Label12 = rotulo(PanelPrecos, "Label12", "Comissão");
    DBEdit8 = edit(PanelPrecos, "DBEdit8", 110);
    AdrockDBCheckBox1 = caixa(PanelPrecos, "AdrockDBCheckBox1", "Altera Comissão");
    Label13 = rotulo(PanelPrecos, "Label13", "Usuário Liberação");
    DBEdit17 = mostra(PanelPrecos, "DBEdit17", 180);
    // Labels go in column 0, values in column 1 and the check box belonging to a value beside it
    // in column 2. Rows are numbered by hand here, so inserting one means renumbering those after
    // it.
    p->addWidget(Label8, 0, 0);
    p->addWidget(DBEdit15, 0, 1);
    p->addWidget(Label4, 1, 0);
    p->addWidget(DBEdit4, 1, 1);
    p->addWidget(cxDBCheckBox3, 1, 2);
    p->addWidget(Label10, 2, 0);
    p->addWidget(DBEdit16, 2, 1);
    p->addWidget(Label11, 3, 0);
    p->addWidget(DBEdit7, 3, 1);
    p->addWidget(cxDBCheckBox1, 3, 2);
    p->addWidget(Label12, 4, 0);
    p->addWidget(DBEdit8, 4, 1);
    p->addWidget(AdrockDBCheckBox1, 4, 2);
    p->addWidget(Label13, 5, 0);
    // At 180 pixels this field is wider than the 110-pixel values above, so it spans into the
    // check box column.
    p->addWidget(DBEdit17, 5, 1, 1, 2);
    p->setColumnStretch(3, 1);
    Cliente->addWidget(PanelPrecos);
    // Takes the space left after the three panels, so they aren't stretched apart on a tall form.
    Cliente->addStretch(1);

    // Each call starts with the widget the previous one ended on, so a new field must be linked on
    // both sides to keep the chain whole. Read-only fields and search buttons are left out because
    // they refuse focus.
    setTabOrder(DBEdit3, DBEdit1);
    setTabOrder(DBEdit1, cxDBCheckBox2);
    setTabOrder(cxDBCheckBox2, DBEdit5);
    setTabOrder(DBEdit5, DBEdit6);
    setTabOrder(DBEdit6, DBEdit2);
    setTabOrder(DBEdit2, AdrockDBDateTimeEdit1);
    setTabOrder(AdrockDBDateTimeEdit1, DBEdit9);
    setTabOrder(DBEdit9, DBEdit4);
    setTabOrder(DBEdit4, cxDBCheckBox3);
    setTabOrder(cxDBCheckBox3, cxDBCheckBox1);
    // The check box comes before its price field, the reverse of their creation order, so it is
    // reached first; the commission pair below does the same.
    setTabOrder(cxDBCheckBox1, DBEdit7);
    setTabOrder(DBEdit7, AdrockDBCheckBox1);
    setTabOrder(AdrockDBCheckBox1, DBEdit8);
}
