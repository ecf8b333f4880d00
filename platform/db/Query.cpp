/*
 * Runs a statement, keeps its result in memory and lets callers move through it, edit it and write
 * changes back. The text yields the parameters; open() binds them and turns columns into fields
 * and rows into records. edit() and insert() work on a separate pending record, which post()
 * either writes at once through the update object or leaves cached for applyUpdates() followed by
 * commitUpdates(). Signals to views pass through notify methods that can be held back. UpdateSql
 * writes one record, and StoredProc calls a server function and collects its outputs by column
 * name.
 */
#include "Query.h"

#include "DbError.h"
#include "PgTypes.h"
#include "SqlParams.h"
#include "core/Format.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace erp::db {

namespace {

/// The parameters of a statement text. Windows rebuild their statements from the same few texts
/// on every search (the designed text, then each marker spliced in), and finding a long text
/// again costs far less than reading it through once more.
ParsedSql parsedSql(const QString &text)
{
    // The cache belongs to the thread, so it needs no lock. When it is full it is emptied as a
    // whole, which costs one new parse per text and needs no record of use. Callers get a copy, so
    // a later clear does not affect them.
    constexpr qsizetype kMaxTexts = 64;
    thread_local QHash<QString, ParsedSql> parsed;
    if (const auto it = parsed.constFind(text); it != parsed.constEnd())
        return *it;
    if (parsed.size() >= kMaxTexts)
        parsed.clear();
    return *parsed.insert(text, parseSqlParams(text));
}

/// Unquoted names fold to lower case on this server and to upper case on the one the module was
/// written for; the module's code reads them upper-case.
QString fieldNameOf(const QString &column)
{
    // A single upper-case letter shows that the name was quoted, and it is kept as written: "id"
    // becomes "ID", while "Total" stays "Total".
    for (const QChar c : column) {
        if (c.isUpper())
            return column;
    }
    return column.toUpper();
}

/// A value as the field keeps it: typed text becomes the field's kind; empty text is null.
Value coerce(const Value &v, FieldType type, const QString &fieldName)
{
    // Only text is converted; a value of another type passes as it is, even when it differs from
    // the field's type.
    if (v.type() != Value::Type::Text)
        return v;
    const QString text = v.toString().trimmed();
    switch (type) {
    case FieldType::Integer:
    case FieldType::Real:
    case FieldType::Boolean: {
        if (text.isEmpty())
            return {};
        bool ok = false;
        const double d = text.toDouble(&ok);
        if (!ok)
            throw Error(QStringLiteral("'%1' não é um valor válido para o campo '%2'")
                            .arg(v.toString(), fieldName));
        if (type == FieldType::Real)
            return Value(d);
        // The text is read a second time as an integer because a double holds whole numbers
        // exactly only up to 2^53: 9007199254740993 would lose its last digit. Text such as "1.5"
        // fails this reading and stays a real even in an integer field.
        const qint64 i = text.toLongLong(&ok);
        return ok ? Value(i) : Value(d);
    }
    case FieldType::Date:
    case FieldType::DateTime: {
        if (text.isEmpty())
            return {};
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid())
            throw Error(QStringLiteral("'%1' não é uma data válida para o campo '%2'")
                            .arg(v.toString(), fieldName));
        return Value(dt);
    }
    default:
        return v;
    }
}

/// Locate's comparison: numbers and dates by value, text by the options.
bool matches(const Value &have, const Value &want, LocateOptions options)
{
    // Null matches null and nothing else, so searching for an empty text does not find a null.
    if (have.isNull() || want.isNull())
        return have.isNull() && want.isNull();
    if (have.isNumber()) {
        if (want.isNumber())
            return have == want;
        // The sought value may come as text typed by a user: " 12 " finds the number 12, while
        // "12a" and empty text match no number.
        bool ok = false;
        const double d = want.toString().trimmed().toDouble(&ok);
        return ok && d == have.toDouble();
    }
    if (have.type() == Value::Type::DateTime)
        return have.toDateTime() == want.toDateTime();
    const Qt::CaseSensitivity cs = options.caseInsensitive ? Qt::CaseInsensitive
                                                           : Qt::CaseSensitive;
    const QString h = have.toString();
    const QString w = want.toString();
    // With partialKey an empty sought text matches each non-null text, since every string starts
    // with it. The option has no effect on numbers and dates.
    return options.partialKey ? h.startsWith(w, cs) : h.compare(w, cs) == 0;
}

/// The key of a name made of ASCII characters only, compared without regard to case; null for
/// any other name (a non-ASCII character may fold to an ASCII one).
QString asciiKey(const QString &name)
{
    for (const QChar c : name) {
        if (c.unicode() >= 0x80)
            return {};
    }
    return name.toUpper();
}

/// The item of that name, compared without regard to case (an emptied slot never matches).
template<typename T>
auto findNamed(std::vector<std::unique_ptr<T>> &items,
               const QString &name,
               QString (T::*nameOf)() const)
{
    return std::find_if(items.begin(), items.end(), [&](const std::unique_ptr<T> &item) {
        return item && ((*item).*nameOf)().compare(name, Qt::CaseInsensitive) == 0;
    });
}

// The procedure name is put into the statement text, because SQL does not take a function name as
// a bound parameter. The pattern accepts one plain identifier or two joined by a dot, as in
// sales.close_day; quotes, parentheses and further dots do not match.
const QRegularExpression &procNamePattern()
{
    static const QRegularExpression re(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*(\\.[A-Za-z_][A-Za-z0-9_$]*)?$"));
    return re;
}

} // namespace

// --- Field -------------------------------------------------------------------------------

Field::Field(Query *owner, int index, QString name, FieldType type)
    : m_owner(owner)
    , m_index(index)
    , m_name(std::move(name))
    , m_type(type)
{}

// The pending record comes first, so during an edit or insert every reader sees the values being
// typed. Without a pending record or a current row the result is null, not an error.
Value Field::value() const
{
    const Query &q = *m_owner;
    if (q.m_pending)
        return q.m_pending->values()[m_index];
    if (q.m_current < 0 || q.m_current >= static_cast<int>(q.m_records.size()))
        return {};
    return q.m_records[q.m_current].values()[m_index];
}

// Gives the value as last read or committed. For a record being inserted that is null, because
// insert() fills the old values with nulls.
Value Field::oldValue() const
{
    const Query &q = *m_owner;
    if (q.m_pending)
        return q.m_pending->oldValues[m_index];
    if (q.m_current < 0 || q.m_current >= static_cast<int>(q.m_records.size()))
        return {};
    return q.m_records[q.m_current].oldValues[m_index];
}

void Field::setValue(const Value &v)
{
    Query &q = *m_owner;
    if (!q.m_pending)
        throw Error(
            QStringLiteral("Campo '%1': o conjunto de dados não está em modo de edição ou inclusão")
                .arg(m_name));
    Query::Record &rec = *q.m_pending;
    // An empty newValues means that the record has no changes, a rule that post() and
    // commitUpdates() rely on. The first write therefore copies the whole row before it replaces
    // one value.
    if (rec.newValues.empty())
        rec.newValues = rec.oldValues;
    // coerce() can throw; the field then keeps its value and the record stays pending.
    rec.newValues[m_index] = coerce(v, m_type, m_name);
    // Flags are kept for blobs so that post() treats a written blob as changed without depending
    // on a comparison of values.
    if (isBlob()) {
        rec.blobModified.resize(rec.oldValues.size());
        rec.blobModified[m_index] = true;
    }
    // A record being inserted has no row in m_records until it is posted, so there is no row to
    // announce.
    if (q.m_state == DataSetState::Edit)
        q.notifyRow(q.m_current);
}

// Looks only at the blob flags that setValue() sets, so a changed field of another kind gives
// false. The flags vector stays empty until a blob is written, hence the size check.
bool Field::modified() const
{
    const Query &q = *m_owner;
    const Query::Record *rec = nullptr;
    if (q.m_pending)
        rec = &*q.m_pending;
    else if (q.m_current >= 0 && q.m_current < static_cast<int>(q.m_records.size()))
        rec = &q.m_records[q.m_current];
    return rec && m_index < static_cast<int>(rec->blobModified.size())
           && rec->blobModified[m_index];
}

QString Field::displayText() const
{
    return formatValue(value(), m_displayFormat);
}

// --- Query: text and parameters ----------------------------------------------------------

Query::Query(Database *db, QObject *parent)
    : QObject(parent)
    , m_db(db)
{
    if (m_db)
        m_db->registerQuery(this);
}

// The query does not close itself here, so no close events run while it is being destroyed.
Query::~Query()
{
    if (m_db)
        m_db->unregisterQuery(this);
}

void Query::setDatabase(Database *db)
{
    if (db == m_db)
        return;
    // Closing has to come before the switch, because close() hands the old records to the database
    // that m_db still points to.
    close();
    if (m_db)
        m_db->unregisterQuery(this);
    m_db = db;
    if (m_db)
        m_db->registerQuery(this);
}

// A new text closes the query, since the records would no longer belong to it. Parameters whose
// names occur in both texts keep their objects and values.
void Query::setSql(const QStringList &lines)
{
    close();
    m_sql = lines;
    reparse();
}

void Query::addSql(const QString &line)
{
    QStringList lines = m_sql;
    lines.append(line);
    setSql(lines);
}

void Query::setParamCheck(bool on)
{
    if (on == m_paramCheck)
        return;
    m_paramCheck = on;
    reparse();
}

void Query::reparse()
{
    // Without parameter checking the text goes to the server unchanged and existing parameters are
    // dropped together with their values.
    if (!m_paramCheck) {
        m_execSql = sqlText();
        m_params.clear();
        return;
    }
    const ParsedSql parsed = parsedSql(sqlText());
    m_execSql = parsed.sql;
    std::vector<std::unique_ptr<Param>> params;
    params.reserve(parsed.names.size());
    for (const QString &name : parsed.names) {
        // Moving a parameter over leaves an empty slot in the old list, which findNamed() skips.
        // References to a parameter that stays remain valid; one whose name is gone is destroyed
        // with the old list.
        auto kept = findNamed(m_params, name, &Param::name);
        params.push_back(kept != m_params.end() ? std::move(*kept) : std::make_unique<Param>(name));
    }
    m_params = std::move(params);
}

QStringList Query::paramNames() const
{
    QStringList names;
    for (const auto &p : m_params)
        names.append(p->name());
    return names;
}

Param *Query::findParam(const QString &name)
{
    const auto it = findNamed(m_params, name, &Param::name);
    return it == m_params.end() ? nullptr : it->get();
}

Param &Query::paramByName(const QString &name)
{
    if (Param *p = findParam(name))
        return *p;
    throw Error(QStringLiteral("Parâmetro '%1' não encontrado").arg(name));
}

// --- Query: running ----------------------------------------------------------------------

Database &Query::requireDb() const
{
    if (!m_db)
        throw Error(QStringLiteral("Consulta sem banco de dados"));
    return *m_db;
}

void Query::requireText() const
{
    if (m_execSql.trimmed().isEmpty())
        throw Error(QStringLiteral("Consulta sem instrução SQL"));
}

void Query::requireActive() const
{
    if (!m_active)
        throw Error(QStringLiteral("Operação não permitida em um conjunto de dados fechado"));
}

// Collects all unbound names before it throws, so one message lists everything that is missing.
// The values are in the order of m_params, the same as paramNames(), and the two are passed to
// exec() side by side.
std::vector<Value> Query::boundValues() const
{
    QStringList unbound;
    std::vector<Value> values;
    values.reserve(m_params.size());
    for (const auto &p : m_params) {
        if (!p->isBound())
            unbound.append(p->name());
        values.push_back(p->value());
    }
    if (!unbound.isEmpty())
        throw Error(
            QStringLiteral("Parâmetro sem valor: %1").arg(unbound.join(QStringLiteral(", "))));
    return values;
}

void Query::open(std::source_location where)
{
    if (m_active)
        return;
    // Checked before the event so that a query without a database fails before any handler runs.
    // Text and parameters are checked later in openCursor(), so a beforeOpen handler can still set
    // them.
    requireDb();
    fire(beforeOpen, *this);
    openCursor(where, true);
    fire(afterOpen, *this);
    if (!m_records.empty())
        fire(afterScroll, *this);
}

// Shared by open() and refresh(). The statement runs before anything is replaced, so when exec()
// throws, the former records and state remain. Views are told at the end, once fields, records and
// position agree again.
void Query::openCursor(std::source_location where, bool opening)
{
    Database &db = requireDb();
    requireText();
    Result result = db.exec(m_execSql, boundValues(), paramNames(), where);
    if (opening && onAnswer)
        onAnswer(*this, result);
    adoptColumns(result);

    std::vector<std::vector<Value>> rows = result.takeRows();
    std::vector<Record> records(rows.size());
    // The rows are moved into oldValues, and newValues stays empty, which marks each record as
    // unchanged.
    for (size_t r = 0; r < rows.size(); ++r)
        records[r].oldValues = std::move(rows[r]);
    m_records = std::move(records);
    m_deleted.clear();
    m_pending.reset();
    m_active = true;
    // The current row is -1 exactly when there are no records; otherwise the query starts on row
    // 0.
    m_current = m_records.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_records.empty();
    setState(DataSetState::Browse);
    notifyLayout();
    notifyCurrent();
}

void Query::adoptColumns(const Result &result)
{
    // A field that keeps its name keeps its object, so references, display formats and labels
    // set by the windows live through every reopening, as designed fields do.
    std::vector<std::unique_ptr<Field>> fields;
    const int cols = result.columnCount();
    fields.reserve(static_cast<size_t>(cols));
    QStringList used;
    for (int c = 0; c < cols; ++c) {
        QString name = fieldNameOf(result.columnName(c));
        const QString base = name;
        // Repeated column names get a number so that each field can be found by name: three
        // columns called id become ID, ID_1 and ID_2.
        for (int n = 1; used.contains(name, Qt::CaseInsensitive); ++n)
            name = QStringLiteral("%1_%2").arg(base).arg(n);
        used.append(name);
        const FieldType type = pg::fieldTypeFor(result.columnType(c));
        // The lookup must use the name after numbering, otherwise two columns with the same name
        // would compete for one kept field.
        auto kept = findNamed(m_fields, name, &Field::fieldName);
        if (kept != m_fields.end()) {
            std::unique_ptr<Field> f = std::move(*kept);
            f->m_index = c;
            f->m_name = name;
            f->m_type = type;
            fields.push_back(std::move(f));
        } else {
            fields.push_back(std::make_unique<Field>(this, c, name, type));
        }
        fields.back()->m_columnName = result.columnName(c);
    }
    // Fields whose names do not occur in the new result are destroyed here, so a pointer to a
    // field outlives a change of statement only if its column is still there.
    m_fields = std::move(fields);
    m_fieldIndex.clear();
    // The flag stays true only if every field has an ASCII key. Then a miss in the index proves
    // that the field does not exist, and findField() can skip the search.
    m_fieldIndexComplete = true;
    for (const auto &f : m_fields) {
        const QString key = asciiKey(f->m_name);
        if (key.isNull())
            m_fieldIndexComplete = false;
        else
            m_fieldIndex.insert(key, f->m_index);
    }
}

// Drops an unposted edit without posting or cancelling it, so neither of those events fires. The
// fields stay, which lets windows keep their references until the next open.
void Query::close()
{
    if (!m_active)
        return;
    fire(beforeClose, *this);
    // The records are given away before the members are reset, so freeing a large result is left
    // to the database object. Without one, the clear below frees them here.
    if (m_db)
        m_db->discardLater(std::move(m_records));
    m_records.clear();
    m_deleted.clear();
    m_pending.reset();
    m_active = false;
    m_current = -1;
    m_bof = true;
    m_eof = true;
    setState(DataSetState::Inactive);
    notifyLayout();
    fire(afterClose, *this);
}

// Hands the database the same text and values that openCursor() will pass, and changes nothing in
// the query. An empty text or an unbound parameter still throws.
void Query::prefetch()
{
    if (m_active || !m_db)
        return;
    requireText();
    m_db->prefetch(m_execSql, boundValues());
}

// Runs the statement without touching fields, records or state, and returns the affected row
// count.
qint64 Query::execSql(std::source_location where)
{
    requireText();
    const Result result = requireDb().exec(m_execSql, boundValues(), paramNames(), where);
    return result.affectedRows();
}

void Query::refresh()
{
    requireActive();
    // Posting first matters for the test below: with cached updates an open edit becomes a pending
    // change and blocks the refresh instead of being lost.
    checkBrowseMode();
    // re-reading would silently drop what the user changed and has not saved
    if (updatesPending())
        throw Error(
            QStringLiteral("Há alterações pendentes: grave-as ou cancele-as antes de atualizar"));
    const int row = m_current;
    openCursor(std::source_location::current(), false);
    if (row >= 0 && !m_records.empty()) {
        // The position is restored by row number, not by key. If row 7 was current and 5 records
        // come back, the query ends on row 4. No scroll events fire.
        m_current = std::min(row, recordCount() - 1);
        m_bof = m_current == 0;
        notifyCurrent();
    }
}

// --- Query: fields -----------------------------------------------------------------------

Field &Query::field(int i)
{
    if (i < 0 || i >= fieldCount())
        throw Error(QStringLiteral("Campo de índice %1 inexistente").arg(i));
    return *m_fields[static_cast<size_t>(i)];
}

// The index answers when all field names and the name asked for are ASCII; otherwise a linear
// search compares without regard to case. Returns null for an unknown name, where fieldByName()
// throws.
Field *Query::findField(const QString &name)
{
    if (m_fieldIndexComplete) {
        if (const QString key = asciiKey(name); !key.isNull()) {
            const auto at = m_fieldIndex.constFind(key);
            return at == m_fieldIndex.constEnd() ? nullptr : m_fields[size_t(*at)].get();
        }
    }
    const auto it = findNamed(m_fields, name, &Field::fieldName);
    return it == m_fields.end() ? nullptr : it->get();
}

Field &Query::fieldByName(const QString &name)
{
    if (Field *f = findField(name))
        return *f;
    throw Error(QStringLiteral("Campo '%1' não encontrado").arg(name));
}

// The names are in field order, so position i here is also position i in a record's value vectors,
// which is what UpdateSql::apply() relies on.
std::vector<QString> Query::nameList() const
{
    std::vector<QString> names;
    names.reserve(m_fields.size());
    for (const auto &f : m_fields)
        names.push_back(f->fieldName());
    return names;
}

QStringList Query::fieldNames() const
{
    QStringList names;
    for (const auto &f : m_fields)
        names.append(f->fieldName());
    return names;
}

// --- Query: navigation -------------------------------------------------------------------

int Query::recordCount() const
{
    return static_cast<int>(m_records.size());
}

// beforeScroll runs while the old row is still current, and afterScroll once the new one is. A
// move to the current row is silent unless forced, which first() and last() use so that detail
// data is loaded again.
void Query::moveTo(int row, bool force)
{
    if (row == m_current && !force)
        return;
    fire(beforeScroll, *this);
    m_current = row;
    notifyCurrent();
    fire(afterScroll, *this);
}

void Query::setRecNo(int row)
{
    requireActive();
    // Moving posts an open edit. If post() throws, the move does not happen and the edit stays
    // open.
    checkBrowseMode();
    if (m_records.empty())
        return;
    row = std::clamp(row, 0, recordCount() - 1);
    moveTo(row, false);
    // An explicit row clears both end marks, even on the first or last record; they report an
    // attempt to go past an end or a call of first() or last().
    m_bof = false;
    m_eof = false;
}

void Query::first()
{
    requireActive();
    checkBrowseMode();
    if (!m_records.empty())
        moveTo(0, true);
    m_bof = true;
    m_eof = m_records.empty();
}

void Query::last()
{
    requireActive();
    checkBrowseMode();
    if (!m_records.empty())
        moveTo(recordCount() - 1, true);
    m_eof = true;
    m_bof = m_records.empty();
}

// On the last record the row stays and only the end mark is set. With 3 records, after first(),
// two calls reach rows 1 and 2 and the third sets m_eof, so a loop until the end visits each
// record once.
void Query::next()
{
    requireActive();
    checkBrowseMode();
    if (m_current + 1 < recordCount()) {
        moveTo(m_current + 1, false);
        m_bof = false;
        m_eof = false;
    } else {
        m_eof = true;
    }
}

void Query::prior()
{
    requireActive();
    checkBrowseMode();
    if (m_current > 0) {
        moveTo(m_current - 1, false);
        m_bof = false;
        m_eof = false;
    } else {
        // The mirror case of next(): the first record stays current and the begin mark is set.
        m_bof = true;
    }
}

// Searches from row 0 whatever the current row is and stops at the first record where all fields
// match. "ID;NAME" needs two values in the same order. If nothing matches, the position stays.
bool Query::locate(const QString &fieldNames,
                   const std::vector<Value> &values,
                   LocateOptions options)
{
    requireActive();
    const QStringList names = fieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (names.size() != static_cast<qsizetype>(values.size()))
        throw Error(
            QStringLiteral("Localizar: %1 campos e %2 valores").arg(names.size()).arg(values.size()));
    std::vector<int> columns;
    // Names are resolved before checkBrowseMode(), so a wrong field name throws without posting an
    // open edit.
    for (const QString &name : names)
        columns.push_back(fieldByName(name.trimmed()).index());
    checkBrowseMode();
    for (int row = 0; row < recordCount(); ++row) {
        // The comparison uses the records' present values, so cached changes are found as well.
        const std::vector<Value> &rec = m_records[static_cast<size_t>(row)].values();
        bool all = true;
        for (size_t i = 0; i < columns.size() && all; ++i)
            all = matches(rec[static_cast<size_t>(columns[i])], values[i], options);
        if (all) {
            moveTo(row, false);
            m_bof = false;
            m_eof = false;
            return true;
        }
    }
    return false;
}

// --- Query: editing ----------------------------------------------------------------------

bool Query::canModify() const
{
    return m_cachedUpdates || m_updateObject;
}

// Leaves edit or insert by saving, not by discarding. Errors from post() pass through and stop the
// caller before it moves or reads again.
void Query::checkBrowseMode()
{
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        post();
}

void Query::setState(DataSetState state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void Query::edit()
{
    requireActive();
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return;
    if (!canModify())
        throw Error(QStringLiteral("Não é possível alterar um conjunto de dados somente leitura"));
    // There is no row to edit in an empty dataset, so editing starts a new record.
    if (m_records.empty()) {
        insert();
        return;
    }
    fire(beforeEdit, *this);
    // The edit works on a copy, so cancel() only has to drop it and the stored record is untouched
    // until post().
    m_pending = m_records[static_cast<size_t>(m_current)];
    setState(DataSetState::Edit);
    fire(afterEdit, *this);
}

void Query::insert()
{
    requireActive();
    checkBrowseMode();
    if (!canModify())
        throw Error(
            QStringLiteral("Não é possível incluir em um conjunto de dados somente leitura"));
    fire(beforeInsert, *this);
    Record rec;
    // Old and new values both get one null per field. Because newValues is not empty, the record
    // counts as written even if the user fills in nothing.
    rec.oldValues.resize(m_fields.size());
    rec.newValues.resize(m_fields.size());
    rec.status = UpdateStatus::Inserted;
    m_pending = std::move(rec);
    // The new record will go before the current one; in an empty dataset -1 becomes 0. m_records
    // itself is not changed until post().
    m_insertAt = std::max(m_current, 0);
    setState(DataSetState::Insert);
    // Runs after the pending record and the state are set, so a handler can give fields their
    // default values.
    fire(onNewRecord, *this);
    fire(afterInsert, *this);
}

void Query::append()
{
    insert();
    // Set after insert(), which chooses the position before the current row. post() is what reads
    // it.
    m_insertAt = recordCount();
}

void Query::post()
{
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    fire(beforePost, *this);
    // Copied after beforePost, so values set by its handlers are included. From here the work is
    // done on the copy, and m_pending survives any throw.
    Record rec = *m_pending;
    const bool inserting = m_state == DataSetState::Insert;
    if (!m_cachedUpdates) {
        // no cache: the record goes to the database now; a failure leaves it pending in edit
        Database &db = requireDb();
        if (!m_updateObject)
            throw Error(QStringLiteral("Conjunto de dados sem objeto de atualização"));
        std::vector<Value> newValues = rec.values();
        // An edit in which no field was set sends nothing to the database.
        if (inserting || !rec.newValues.empty()) {
            const auto returned = m_updateObject->apply(db,
                                                        inserting ? UpdateStatus::Inserted
                                                                  : UpdateStatus::Modified,
                                                        nameList(),
                                                        rec.oldValues,
                                                        newValues);
            // Columns the statement returns, such as a generated key, replace what was sent, so
            // the record shows what the server stored.
            for (const auto &[i, v] : returned)
                newValues[static_cast<size_t>(i)] = coerce(v,
                                                           m_fields[i]->dataType(),
                                                           m_fields[i]->fieldName());
        }
        // The row is now in the database, so its values become the new baseline and the change
        // marks are cleared.
        rec.oldValues = newValues;
        rec.newValues.clear();
        rec.blobModified.clear();
        rec.status = UpdateStatus::Unmodified;
    } else if (!inserting && rec.status == UpdateStatus::Unmodified) {
        const bool changed = !rec.newValues.empty()
                             && (rec.newValues != rec.oldValues
                                 || std::find(rec.blobModified.begin(), rec.blobModified.end(), true)
                                        != rec.blobModified.end());
        if (changed)
            rec.status = UpdateStatus::Modified;
        else
            rec.newValues.clear();
    }
    if (inserting) {
        // Clamped because the number of records may have changed since the position was chosen.
        const int at = std::clamp(m_insertAt, 0, recordCount());
        m_records.insert(m_records.begin() + at, std::move(rec));
        m_current = at;
        m_eof = false;
        m_bof = false;
    } else {
        m_records[static_cast<size_t>(m_current)] = std::move(rec);
    }
    // The pending record goes before the signals, so listeners already read the stored one.
    m_pending.reset();
    setState(DataSetState::Browse);
    if (inserting) {
        notifyLayout();
        notifyCurrent();
    } else {
        notifyRow(m_current);
    }
    fire(afterPost, *this);
}

void Query::cancel()
{
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    fire(beforeCancel, *this);
    const bool editing = m_state == DataSetState::Edit;
    m_pending.reset();
    setState(DataSetState::Browse);
    // A cancelled edit may have shown typed values in its row, so the row is announced again. A
    // cancelled insert had no row.
    if (editing)
        notifyRow(m_current);
    fire(afterCancel, *this);
}

void Query::deleteRecord()
{
    requireActive();
    // A record not yet posted exists only as the pending one, so deleting it means cancelling.
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    if (m_records.empty())
        throw Error(QStringLiteral("Não há registro para excluir"));
    if (!canModify())
        throw Error(
            QStringLiteral("Não é possível excluir de um conjunto de dados somente leitura"));
    fire(beforeDelete, *this);
    fire(beforeScroll, *this);
    Record rec = m_records[static_cast<size_t>(m_current)];
    if (!m_cachedUpdates) {
        Database &db = requireDb();
        if (!m_updateObject)
            throw Error(QStringLiteral("Conjunto de dados sem objeto de atualização"));
        // The update object is called before the record is removed; if it throws, the row stays in
        // the dataset.
        m_updateObject->apply(db, UpdateStatus::Deleted, nameList(), rec.oldValues, rec.oldValues);
    } else if (rec.status != UpdateStatus::Inserted) {
        rec.status = UpdateStatus::Deleted;
        rec.newValues.clear();
        rec.blobModified.clear();
        rec.deletedAt = m_current;
        m_deleted.push_back(std::move(rec));
    }
    m_pending.reset();
    setState(DataSetState::Browse);
    m_records.erase(m_records.begin() + m_current);
    // The following record moves into the freed row and becomes current. After deleting the last
    // of 5, row 4, the current row is 3; after deleting the only one it is -1.
    m_current = m_records.empty() ? -1 : std::min(m_current, recordCount() - 1);
    m_bof = m_records.empty();
    m_eof = m_records.empty();
    notifyLayout();
    notifyCurrent();
    fire(afterDelete, *this);
    fire(afterScroll, *this);
}

Value Query::valueAt(int row, int col) const
{
    if (row < 0 || row >= recordCount() || col < 0 || col >= fieldCount())
        return {};
    // Pending values are shown during an edit only. While inserting, m_current still points at
    // another record, whose own values must stay visible.
    if (row == m_current && m_pending && m_state == DataSetState::Edit)
        return m_pending->values()[static_cast<size_t>(col)];
    return m_records[static_cast<size_t>(row)].values()[static_cast<size_t>(col)];
}

// One complete edit of a cell: move, edit, set, post. If setting or posting throws, the query
// stays in Edit and the caller has to cancel, as DatasetModel::refuse() does.
void Query::setValueAt(int row, int col, const Value &v)
{
    setRecNo(row);
    edit();
    field(col).setValue(v);
    post();
}

// --- Query: cached updates ---------------------------------------------------------------

void Query::setCachedUpdates(bool on)
{
    if (on == m_cachedUpdates)
        return;
    // Turning the cache off would leave changes that nothing applies any more, so they are undone
    // first.
    if (!on && m_active)
        cancelUpdates();
    m_cachedUpdates = on;
}

// Looks at posted changes only; an edit still open is not counted, which is why callers go through
// checkBrowseMode() first.
bool Query::updatesPending() const
{
    if (!m_deleted.empty())
        return true;
    return std::any_of(m_records.begin(), m_records.end(), [](const Record &r) {
        return r.status != UpdateStatus::Unmodified;
    });
}

UpdateStatus Query::updateStatus() const
{
    if (m_pending)
        return m_pending->status;
    if (m_current < 0 || m_current >= recordCount())
        return UpdateStatus::Unmodified;
    return m_records[static_cast<size_t>(m_current)].status;
}

// Sends the cached changes but leaves statuses and old values as they are. commitUpdates() makes
// them final; until then the same changes can be applied again or cancelled.
void Query::applyUpdates()
{
    if (!m_cachedUpdates)
        throw Error(QStringLiteral("As atualizações em cache não estão ativas"));
    checkBrowseMode();
    if (!updatesPending())
        return;
    if (!m_updateObject)
        throw Error(QStringLiteral("Conjunto de dados sem objeto de atualização"));
    Database &db = requireDb();
    const std::vector<QString> names = nameList();
    // What the statements return (a row version the server gave the written row) becomes the
    // record's pending value only once everything applied; the read value stays the one a
    // later retry compares with, until commitUpdates.
    std::vector<std::pair<size_t, std::vector<std::pair<int, Value>>>> returned;
    // Deletions first, so a key deleted and inserted again in one save does not collide.
    db.transact([&] {
        // Deletions are matched by the values originally read, not by anything edited before the
        // deletion.
        for (const Record &rec : m_deleted)
            m_updateObject->apply(db, UpdateStatus::Deleted, names, rec.oldValues, rec.oldValues);
        for (size_t r = 0; r < m_records.size(); ++r) {
            const Record &rec = m_records[r];
            if (rec.status == UpdateStatus::Modified || rec.status == UpdateStatus::Inserted) {
                auto values = m_updateObject->apply(db,
                                                    rec.status,
                                                    names,
                                                    rec.oldValues,
                                                    rec.values());
                if (!values.empty())
                    returned.emplace_back(r, std::move(values));
            }
        }
    });
    for (auto &[r, values] : returned) {
        Record &rec = m_records[r];
        if (rec.newValues.empty())
            rec.newValues = rec.oldValues;
        // The returned pairs hold a field index and a value, and each value is converted to the
        // field's type as if it had been set by hand.
        for (const auto &[i, v] : values)
            rec.newValues[static_cast<size_t>(i)]
                = coerce(v,
                         m_fields[static_cast<size_t>(i)]->dataType(),
                         m_fields[static_cast<size_t>(i)]->fieldName());
    }
}

// Takes over a value that is already known to the database. It goes into the old values and, where
// present, the new ones, and the status stays, so the record does not count as changed by it. No
// signal is sent.
void Query::refreshCurrentValue(const QString &fieldName, const Value &value)
{
    Field &f = fieldByName(fieldName);
    const Value v = coerce(value, f.dataType(), f.fieldName());
    const auto i = static_cast<size_t>(f.index());
    auto take = [&](Record &rec) {
        rec.oldValues[i] = v;
        if (!rec.newValues.empty())
            rec.newValues[i] = v;
    };
    // The stored record is updated as well as the pending copy, otherwise cancelling the edit
    // would bring the former value back.
    if (m_pending)
        take(*m_pending);
    if (m_current >= 0 && m_current < recordCount())
        take(m_records[static_cast<size_t>(m_current)]);
}

// Makes the present values the baseline and forgets the deleted records. It sends nothing itself,
// so applyUpdates() has to have succeeded before.
void Query::commitUpdates()
{
    checkBrowseMode();
    for (Record &rec : m_records) {
        if (!rec.newValues.empty())
            rec.oldValues = std::move(rec.newValues);
        rec.newValues.clear();
        rec.blobModified.clear();
        rec.status = UpdateStatus::Unmodified;
    }
    m_deleted.clear();
}

void Query::cancelUpdates()
{
    cancel();
    for (auto it = m_records.begin(); it != m_records.end();) {
        // An inserted record has no original state to return to, so it disappears.
        if (it->status == UpdateStatus::Inserted) {
            it = m_records.erase(it);
            continue;
        }
        it->newValues.clear();
        it->blobModified.clear();
        it->status = UpdateStatus::Unmodified;
        ++it;
    }
    // Deletions are undone last first, because each row number was true at its own moment. From A
    // B C D, deleting B and then C records row 1 twice; going back, C enters at 1 giving A C D,
    // then B at 1 giving A B C D.
    for (auto it = m_deleted.rbegin(); it != m_deleted.rend(); ++it) {
        Record rec = std::move(*it);
        const int at = std::clamp(rec.deletedAt, 0, recordCount());
        rec.status = UpdateStatus::Unmodified;
        rec.deletedAt = -1;
        m_records.insert(m_records.begin() + at, std::move(rec));
    }
    m_deleted.clear();
    if (m_active) {
        m_current = m_records.empty() ? -1 : std::clamp(m_current, 0, recordCount() - 1);
        m_bof = m_records.empty() || m_current == 0;
        m_eof = m_records.empty();
    }
    notifyLayout();
    notifyCurrent();
}

// --- Query: events and views -------------------------------------------------------------

void Query::fire(const Event &event, Query &q)
{
    if (event)
        event(q);
}

// Calls nest: signals stay held back until enableControls() has been called as many times.
void Query::disableControls()
{
    ++m_disableCount;
}

void Query::enableControls()
{
    // A surplus call does nothing and does not push the counter below zero.
    if (m_disableCount == 0 || --m_disableCount > 0)
        return;
    // However many changes were held back, views get at most one signal of each kind. The layout
    // goes first so that they have the new rows before they are told which is current. Each flag
    // is cleared before its signal, so a slot that disables and enables again does not repeat it.
    if (m_layoutDirty) {
        m_layoutDirty = false;
        emit layoutReset();
    }
    if (m_currentDirty) {
        m_currentDirty = false;
        emit currentChanged(m_current);
    }
}

void Query::notifyLayout()
{
    if (controlsDisabled())
        m_layoutDirty = true;
    else
        emit layoutReset();
}

void Query::notifyCurrent()
{
    if (controlsDisabled())
        m_currentDirty = true;
    else
        emit currentChanged(m_current);
}

void Query::notifyRow(int row)
{
    if (row < 0)
        return;
    if (controlsDisabled())
        m_layoutDirty = true;
    else
        emit rowChanged(row);
}

// --- UpdateSql ---------------------------------------------------------------------------

std::vector<std::pair<int, Value>> UpdateSql::apply(Database &db,
                                                    UpdateStatus kind,
                                                    const std::vector<QString> &fieldNames,
                                                    const std::vector<Value> &oldValues,
                                                    const std::vector<Value> &newValues)
{
    const QStringList *lines = nullptr;
    QString what;
    switch (kind) {
    case UpdateStatus::Modified:
        lines = &modifySql;
        what = QStringLiteral("alteração");
        break;
    case UpdateStatus::Inserted:
        lines = &insertSql;
        what = QStringLiteral("inclusão");
        break;
    case UpdateStatus::Deleted:
        lines = &deleteSql;
        what = QStringLiteral("exclusão");
        break;
    case UpdateStatus::Unmodified:
        return {};
    }
    const QString text = lines->join(QLatin1Char('\n'));
    if (text.trimmed().isEmpty())
        throw Error(QStringLiteral("Objeto de atualização sem instrução de %1").arg(what));

    const auto fieldIndex = [&](const QString &name) -> int {
        for (size_t i = 0; i < fieldNames.size(); ++i) {
            if (fieldNames[i].compare(name, Qt::CaseInsensitive) == 0)
                return static_cast<int>(i);
        }
        return -1;
    };
    const ParsedSql parsed = parseSqlParams(text);
    std::vector<Value> values;
    for (const QString &name : parsed.names) {
        // :OLD_ID takes the value of ID as it was read, for use in a WHERE clause, and :ID takes
        // the new one. If no field matches after the prefix is removed, the full name is tried, so
        // a field really called OLD_CODE still works.
        if (name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive)) {
            const int i = fieldIndex(name.mid(4));
            if (i >= 0) {
                values.push_back(oldValues[static_cast<size_t>(i)]);
                continue;
            }
        }
        const int i = fieldIndex(name);
        if (i < 0)
            throw Error(
                QStringLiteral("Parâmetro '%1' da instrução de %2 não corresponde a nenhum campo")
                    .arg(name, what));
        values.push_back(newValues[static_cast<size_t>(i)]);
    }
    const Result result = db.exec(parsed.sql, values, parsed.names);
    // One record, one row: none means another user changed or removed it since it was read.
    const qint64 rows = result.affectedRows();
    // A missing row on update or delete gets the configured message for users when there is one.
    // Other wrong counts, and a missing row without such a message, become a DbError with the
    // statement.
    if (rows == 0 && kind != UpdateStatus::Inserted && !conflictMessage.isEmpty())
        throw Error(conflictMessage);
    // A negative count passes without a check. More than one row is refused too, because a key
    // that matches several records would change others as well.
    if (rows >= 0 && rows != 1)
        throw DbError(QStringLiteral("Falha na %1 do registro: %2 linhas afetadas em vez de 1 "
                                     "(o registro pode ter sido alterado por outro usuário)")
                          .arg(what)
                          .arg(rows),
                      QString(),
                      parsed.sql,
                      parsed.names);
    std::vector<std::pair<int, Value>> returned;
    // A statement with a RETURNING clause gives a row here. Columns that match no field are
    // ignored.
    if (result.rowCount() == 1) {
        for (int c = 0; c < result.columnCount(); ++c) {
            const int i = fieldIndex(result.columnName(c));
            if (i >= 0)
                returned.emplace_back(i, result.value(0, c));
        }
    }
    return returned;
}

// --- StoredProc --------------------------------------------------------------------------

void StoredProc::setInput(const QString &name, const Value &v)
{
    for (auto &[n, value] : m_inputs) {
        if (n.compare(name, Qt::CaseInsensitive) == 0) {
            value = v;
            return;
        }
    }
    m_inputs.emplace_back(name, v);
}

// Declaring the same output twice is harmless; the value it holds stays.
void StoredProc::addOutput(const QString &name)
{
    for (const auto &out : m_outputs) {
        if (out.first.compare(name, Qt::CaseInsensitive) == 0)
            return;
    }
    m_outputs.emplace_back(name, Value());
}

void StoredProc::execProc()
{
    if (!procNamePattern().match(m_name).hasMatch())
        throw Error(QStringLiteral("Nome de procedimento inválido: '%1'").arg(m_name));
    if (!m_db)
        throw Error(QStringLiteral("Procedimento '%1' sem banco de dados").arg(m_name));
    QStringList placeholders;
    QStringList names;
    std::vector<Value> values;
    // Arguments are passed by position, so two inputs give SELECT * FROM name($1, $2). The input
    // names go to exec() beside the values and do not appear in the statement.
    for (const auto &[name, value] : m_inputs) {
        placeholders.append(QStringLiteral("$%1").arg(placeholders.size() + 1));
        names.append(name);
        values.push_back(value);
    }
    const QString sql = QStringLiteral("SELECT * FROM %1(%2)")
                            .arg(m_name, placeholders.join(QStringLiteral(", ")));
    const Result result = m_db->exec(sql, values, names);
    for (auto &[name, value] : m_outputs) {
        int col = -1;
        for (int c = 0; c < result.columnCount(); ++c) {
            if (result.columnName(c).compare(name, Qt::CaseInsensitive) == 0)
                col = c;
        }
        if (col < 0)
            throw Error(
                QStringLiteral("Procedimento '%1' não devolve o parâmetro '%2'").arg(m_name, name));
        // Only the first row is read. If the function returns none, each output becomes null, so
        // no value from an earlier call remains.
        value = result.rowCount() > 0 ? result.value(0, col) : Value();
    }
}

// Gives the value from the last execProc(), or null before the first one. A name that was not
// declared with addOutput() throws.
Value StoredProc::output(const QString &name) const
{
    for (const auto &out : m_outputs) {
        if (out.first.compare(name, Qt::CaseInsensitive) == 0)
            return out.second;
    }
    throw Error(QStringLiteral("Parâmetro de saída '%1' não encontrado").arg(name));
}

} // namespace erp::db
