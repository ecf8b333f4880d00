// What a user sees of the shared windows that stand without the module (the error window, the
// preview and the export window): each shown at its own size, with whole texts,
// no controls over each other and no literal mnemonics. The lookups and the filter need the
// loaded module and are looked at on the roads of the windows that open them. A shared window
// added to the forms gets its row here.
#include "forms/U_Erro.h"
#include "forms/U_Preview.h"
#include "forms/U_RelatorioExportar.h"
#include "support/LayoutCheck.h"
#include "ui/Dialogs.h"
#include "ui/Form.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

/// A window made for its row alone.
template<class T>
std::function<QWidget *()> nova()
{
    return [] { return erp::ui::create<T>(nullptr); };
}

struct Linha
{
    const char *nome;
    std::function<QWidget *()> abre;
    QStringList podeCortar = {}; ///< what may show a cut text (see layoutProblems)
};

// One line per window.
const Linha linhas[] = {
    {"erro", nova<TF_Erro>()},
    {"preview", nova<TF_Preview>()},
    {"exportar", nova<TF_RelatorioExportar>()},
};

TEST(JanelasLegiveisTest, CadaJanelaComum)
{
    erp::ui::ScriptedDialogs dialogos;
    const erp::ui::ScopedDialogs servico(&dialogos);
    for (const Linha &l : linhas) {
        SCOPED_TRACE(l.nome);
        std::unique_ptr<QWidget> w(l.abre());
        ASSERT_NE(w, nullptr);
        erp::test::checkWindow(w.get(), QString::fromLatin1(l.nome), l.podeCortar);
    }
}

} // namespace
