"""Writes the C++ of a checked data-contract model: one header with every type, one source per
namespace with the record descriptors and destructors, and one source with the registration table.

The code follows the record model of platform/soap/Remotable.h. Types are always named from the
global namespace, since a field often bears the name of its own type (`Container` of type
`Container`) and a class often that of its namespace (`Embarcador::CTe::CTe`)."""

import os
import unicodedata

from datacontract import OBJECT_SIMPLE, SERIALIZATION_ARRAYS, SERVICE

HEADER_NOTE = ('// Written by contracts/generator/datacontract.py from the contract\'s model files.'
               ' Do not edit:\n// change the model.\n')

SIMPLE_CPP = {
    'string': 'std::string',
    'int': 'std::int32_t',
    'long': 'std::int64_t',
    'double': 'double',
    'boolean': 'bool',
    'decimal': 'std::unique_ptr<erp::soap::XSDecimal>',
    'dateTime': 'std::unique_ptr<erp::soap::XSDateTime>',
    'anyType': 'erp::soap::AnyValue',
    'short': 'std::int16_t',
    'unsignedByte': 'std::uint8_t',
    'xmlDocument': 'erp::soap::XmlDocument',
}
# Kinds held by value: read through a getter by value, zero when new.
VALUE_KINDS = ('int', 'long', 'double', 'boolean', 'enum', 'short', 'unsignedByte')
# The C++ namespace of a service's own types (write_service sets it).
service_namespace = None
ITEM_CPP = {'string': 'std::string', 'int': 'std::int32_t', 'anyType': 'erp::soap::AnyValue'}
CPP_KEYWORDS = set(
    'alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t '
    'char32_t class compl concept const consteval constexpr constinit const_cast continue co_await '
    'co_return co_yield decltype default delete do double dynamic_cast else enum explicit export '
    'extern false float for friend goto if inline int long mutable namespace new noexcept not '
    'not_eq nullptr operator or or_eq private protected public register reinterpret_cast requires '
    'return short signed sizeof static static_assert static_cast struct switch template this '
    'thread_local throw true try typedef typeid typename union unsigned using virtual void '
    'volatile wchar_t while xor xor_eq'.split())


class EmitError(Exception):
    pass


def cpp_namespace(namespace):
    if namespace == SERVICE:
        return service_namespace
    return namespace.replace('.', '::')


def class_name(decl):
    """The C++ name of a type: its XML name, unless a service declares that name twice."""
    return getattr(decl, 'cpp_name', None) or decl.xml


def qualified(decl):
    """The C++ name of a record class or enumeration, from the global namespace."""
    return '::%s::%s' % (cpp_namespace(decl.namespace), class_name(decl))


def element_class(record):
    return class_name(record) + 'Element'


def ascii_identifier(literal):
    """An enumerator for a literal: accents dropped (`Poupança` is `Poupanca`)."""
    text = unicodedata.normalize('NFKD', literal).encode('ascii', 'ignore').decode('ascii')
    if not text.isidentifier():
        raise EmitError('literal "%s" gives no C++ identifier' % literal)
    return text + '_' if text in CPP_KEYWORDS else text


def string_literal(text):
    """A C++ string literal of UTF-8 text, every byte beyond ASCII as an octal escape."""
    out = []
    for byte in text.encode('utf-8'):
        if byte >= 0x80 or byte < 0x20:
            out.append('\\%03o' % byte)
        elif chr(byte) in '"\\':
            out.append('\\' + chr(byte))
        else:
            out.append(chr(byte))
    return '"%s"' % ''.join(out)


def item_cpp(array):
    if array.item_type is None:
        return ITEM_CPP[array.item]
    if array.item_kind == 'record':
        return 'std::unique_ptr<%s>' % qualified(array.item_type)
    return qualified(array.item_type)


def array_cpp(array):
    return 'std::vector<%s>' % item_cpp(array)


def member_cpp(field):
    kind = field.kind
    if kind in SIMPLE_CPP:
        return SIMPLE_CPP[kind]
    if kind == 'record':
        return 'std::unique_ptr<%s>' % qualified(field.type)
    if kind == 'enum':
        return qualified(field.type)
    return array_cpp(field.type)


def flags_cpp(field):
    bits = []
    if field.optional:
        bits.append('IS_OPTN')
    if field.nillable:
        bits.append('IS_NLBL')
    if field.reference:
        bits.append('IS_REF')
    return ' | '.join(bits) or '0'


def _owned_pointer(field):
    return field.kind in ('record',) + OBJECT_SIMPLE


def _accessors(field):
    """Getter, setter and stored test of one field, as class-body lines."""
    name, member = field.name, 'F' + field.name
    cpp = member_cpp(field)
    kind = field.kind
    lines = []
    if _owned_pointer(field):
        target = cpp[len('std::unique_ptr<'):-1]
        lines.append('%s *%s() const { return %s.get(); }' % (target, name, member))
    elif kind in VALUE_KINDS:
        lines.append('%s %s() const { return %s; }' % (cpp, name, member))
    else:
        lines.append('const %s &%s() const { return %s; }' % (cpp, name, member))
    if not field.optional:
        return lines
    flag = member + '_Specified'
    owns = _owned_pointer(field) or (kind == 'array' and field.type.item_kind == 'record')
    if owns:
        # The previous object goes back to the caller: the setter never frees it.
        lines += ['%s set%s(%s value)' % (cpp, name, cpp), '{',
                  '    std::swap(%s, value);' % member,
                  '    %s = true;' % flag,
                  '    return value;', '}']
    elif kind in VALUE_KINDS:
        lines += ['void set%s(%s value)' % (name, cpp), '{',
                  '    %s = value;' % member,
                  '    %s = true;' % flag, '}']
    else:
        lines += ['void set%s(%s value)' % (name, cpp), '{',
                  '    %s = std::move(value);' % member,
                  '    %s = true;' % flag, '}']
    lines.append('bool %s_Specified() const { return %s; }' % (name, flag))
    return lines


def _member_lines(field):
    cpp = member_cpp(field)
    init = '{}' if field.kind in VALUE_KINDS else ''
    lines = ['%s F%s%s;' % (cpp, field.name, init)]
    if field.optional:
        lines.append('bool F%s_Specified = false;' % field.name)
    return lines


def _check_names(model):
    """C++ names that the model alone cannot rule out."""
    children = {}
    for ns in model.namespaces:
        parts = ns.split('.')
        for k in range(1, len(parts)):
            children.setdefault('.'.join(parts[:k]), set()).add(parts[k])
    for decl in model.records + model.enums:
        if decl.xml in children.get(decl.namespace, ()):
            raise EmitError('%s:%d: "%s" is also the name of a namespace inside %s'
                            % (decl.where.path, decl.where.line, decl.xml, decl.namespace))
    names = {(d.namespace, d.xml) for d in model.types()}
    for record in model.records:
        if (record.namespace, element_class(record)) in names:
            raise EmitError('%s:%d: the element class of "%s" takes the name of a type'
                            % (record.where.path, record.where.line, record.contract_name))
        for field in record.fields:
            if field.name == record.xml or field.name in CPP_KEYWORDS:
                raise EmitError('%s:%d: field "%s" cannot be a C++ member of %s'
                                % (field.where.path, field.where.line, field.name, record.xml))


def _by_namespace(decls):
    groups = {}
    for decl in decls:
        if decl.namespace != SERIALIZATION_ARRAYS:
            groups.setdefault(decl.namespace, []).append(decl)
    return groups


def _array_declaration(array, first_of_name):
    """A second array type under one XML name is a type of its own over the same items."""
    if first_of_name:
        return 'using %s = %s;' % (class_name(array), array_cpp(array))
    return 'using %s = erp::soap::DistinctArray<%s, struct %sTag>;' % (
        class_name(array), item_cpp(array), class_name(array))


def header(model, name, register, table):
    out = [HEADER_NOTE, '#pragma once', '',
           '#include "common/DataContract.h"',
           '#include "soap/Remotable.h"', '',
           '#include <cstdint>', '#include <memory>', '#include <span>', '#include <string>',
           '#include <string_view>', '#include <utility>', '#include <vector>', '']
    for ns, records in _by_namespace(model.records).items():
        out.append('namespace %s {' % cpp_namespace(ns))
        for record in records:
            out.append('class %s;' % class_name(record))
        out += ['} // namespace %s' % cpp_namespace(ns), '']
    for ns, enums in _by_namespace(model.enums).items():
        out.append('namespace %s {' % cpp_namespace(ns))
        for enum in enums:
            idents = [ascii_identifier(lit) for lit in enum.literals]
            if len(set(idents)) != len(idents):
                raise EmitError('%s:%d: two literals of "%s" give one C++ name'
                                % (enum.where.path, enum.where.line, enum.contract_name))
            out.append('')
            out.append('/// Enumeration "%s"; its values travel as the literals below.' % enum.xml)
            out.append('enum class %s : std::uint8_t {' % enum.xml)
            out += ['    %s,' % ident for ident in idents]
            out.append('};')
            out.append('inline std::span<const std::string_view> enumLiterals(%s)' % enum.xml)
            out.append('{')
            out.append('    static constexpr std::string_view literals[] = {')
            out += ['        %s,' % string_literal(lit) for lit in enum.literals]
            out.append('    };')
            out.append('    return literals;')
            out.append('}')
        out += ['} // namespace %s' % cpp_namespace(ns), '']
    for ns, arrays in _by_namespace(model.arrays).items():
        out.append('namespace %s {' % cpp_namespace(ns))
        seen = set()
        for array in arrays:
            out.append(_array_declaration(array, array.xml not in seen))
            seen.add(array.xml)
        out += ['} // namespace %s' % cpp_namespace(ns), '']
    for ns, records in _by_namespace(model.records).items():
        out.append('namespace %s {' % cpp_namespace(ns))
        for record in records:
            out.append('')
            out.append('/// Record "%s"%s.' % (record.xml, ', fields always written'
                                              if record.plain else ''))
            out.append('class %s : public erp::soap::Remotable' % class_name(record))
            out.append('{')
            out.append('public:')
            body = ['%s() = default;' % class_name(record)]
            if record.owns_objects:
                body.append('~%s() override;' % class_name(record))
            body += ['static const erp::soap::RecordInfo &staticRecordInfo();',
                     'const erp::soap::RecordInfo &recordInfo() const override',
                     '{', '    return staticRecordInfo();', '}', '']
            for field in record.fields:
                body += _accessors(field)
            body.append('')
            for field in record.fields:
                body += _member_lines(field)
            out += [('    ' + line) if line else '' for line in body]
            out.append('};')
            if record.has_element:
                out.append('/// The element type of "%s".' % record.xml)
                out.append('class %s : public %s' % (element_class(record), class_name(record)))
                out.append('{};')
        out += ['} // namespace %s' % cpp_namespace(ns), '']
    if service_namespace:
        out.append('namespace %s {' % service_namespace)
        out.append('/// Every registration of the contract, in order.')
        out.append('std::span<const erp::contracts::TypeRegistration> %s();' % table)
        out.append('/// Makes every type of the contract known to `registry` in the service\'s target')
        out.append('/// namespace. A second run changes nothing.')
        out.append('void %s(erp::soap::RemotableTypeRegistry &registry, std::string_view '
                   'targetNamespace);' % register)
        out.append('} // namespace %s' % service_namespace)
        return '\n'.join(out) + '\n'
    out.append('/// Every registration of the contract, in order: the seven steps one after the other.')
    out.append('std::span<const erp::contracts::TypeRegistration> %s();' % table)
    out.append('/// Makes every type of the contract known to the remotable-type registry. A second')
    out.append('/// run changes nothing.')
    out.append('void %s(const erp::contracts::NamespaceUris &uris = {});' % register)
    return '\n'.join(out) + '\n'


def records_source(model, name, records):
    out = [HEADER_NOTE, '#include "%s.h"' % name]
    for ns, group in _by_namespace(records).items():
        out += ['', 'namespace %s {' % cpp_namespace(ns)]
        for record in group:
            out += _record_definitions(record)
        out.append('} // namespace %s' % cpp_namespace(ns))
    return '\n'.join(out) + '\n'


def _record_definitions(record):
    cls = class_name(record)
    out = []
    if record.owns_objects:
        out += ['', '%s::~%s()' % (cls, cls), '{',
                '    erp::soap::destroyOwned(*this, staticRecordInfo());', '}']
    out += ['', 'const erp::soap::RecordInfo &%s::staticRecordInfo()' % cls, '{',
            '    using namespace erp::soap;',
            '    static const RecordInfo info = makeRecordInfo<%s>(%s, {'
            % (cls, string_literal(record.contract_name))]
    for field in record.fields:
        member = '&%s::F%s' % (cls, field.name)
        if field.optional:
            member += ', &%s::F%s_Specified' % (cls, field.name)
        out.append('        field<%s>(%s, %s),' % (member, string_literal(field.name),
                                                flags_cpp(field)))
    out += ['    });', '    return info;', '}']
    return out


def _service_calls(model):
    """A service's registrations in the file's order, a record's item names right after it."""
    calls = []
    for what, decl in model.order:
        calls.append((what, decl, None))
        if what == 'record':
            calls += [('item', decl, f) for f in decl.fields if f.kind == 'array' and f.item_name]
    return {0: calls}


def _registered_array(array):
    return qualified(array) if array.namespace == SERVICE else array_cpp(array)


def registration_source(model, name, register, table):
    import datacontract
    out = [HEADER_NOTE, '#include "%s.h"' % name, '',
           'using erp::contracts::TypeRegistration;', '']
    if service_namespace:
        out += ['namespace %s {' % service_namespace, '']
    out += ['std::span<const TypeRegistration> %s()' % table, '{',
           '    using namespace erp::contracts;',
           '    using Role = TypeRegistration::Role;',
           '    static const TypeRegistration table[] = {']

    def entry(step, role, cpp_type, decl_ns, internal, external, apply, field='', text=''):
        ns = '' if decl_ns in (SERIALIZATION_ARRAYS, SERVICE) else decl_ns
        return ('        {%d, Role::%s, typeid(%s), %s, %s, %s, %s, %s, &%s<%s>},'
                % (step, role, cpp_type, string_literal(ns), string_literal(internal),
                   string_literal(external), string_literal(field), string_literal(text), apply,
                   cpp_type))

    steps = _service_calls(model) if service_namespace else datacontract.registration_steps(model)
    for step, calls in steps.items():
        if not service_namespace:
            out.append('        // step %d' % step)
        for what, decl, field in calls:
            if what == 'enum':
                external = decl.xml if decl.internal != decl.xml else ''
                out.append(entry(step, 'Enumeration', qualified(decl), decl.namespace,
                                 decl.internal, external, 'applyXSInfo'))
            elif what == 'array':
                external = decl.xml if decl.internal != decl.xml else ''
                out.append(entry(step, 'Array', _registered_array(decl), decl.namespace,
                                 decl.internal, external, 'applyXSInfo'))
            elif what == 'record':
                out.append(entry(step, 'Record', qualified(decl), decl.namespace, decl.internal,
                                 decl.xml, 'applyXSClass'))
            elif what == 'element':
                external = decl.xml if decl.element_internal != decl.xml else ''
                cls = '::%s::%s' % (cpp_namespace(decl.namespace), element_class(decl))
                out.append(entry(step, 'Element', cls, decl.namespace, decl.element_internal,
                                 external, 'applyXSClass'))
            else:
                out.append(entry(step, 'ItemName', qualified(decl), decl.namespace,
                                 decl.internal, '', 'applyItemName', field=field.name,
                                 text='[ArrayItemName="%s"]' % field.item_name))
    out += ['    };', '    return table;', '}', '']
    if service_namespace:
        out += ['void %s(erp::soap::RemotableTypeRegistry &registry, std::string_view '
                'targetNamespace)' % register, '{',
                '    for (const TypeRegistration &entry : %s())' % table,
                '        entry.apply(registry, entry, targetNamespace);', '}', '',
                '} // namespace %s' % service_namespace]
        return '\n'.join(out) + '\n'
    out += [
            'void %s(const erp::contracts::NamespaceUris &uris)' % register, '{',
            '    erp::contracts::registerTypes(%s(), uris);' % table, '}']
    return '\n'.join(out) + '\n'


def outputs(name, parts):
    """The files `write` makes, relative to its folder."""
    return [name + '.h', name + 'Registration.cpp'] + [
        '%s%d.cpp' % (name, k) for k in range(1, parts + 1)]


def _write_if_changed(path, text):
    try:
        with open(path, encoding='utf-8') as stream:
            if stream.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, 'w', encoding='utf-8') as stream:
        stream.write(text)


def write_service(model, name, register, table, parts, folder, namespace):
    """`write` for a service whose types lie in its own target namespace, into C++ namespace
    `namespace`. A name the service declares twice takes its contract_name name, dots left out, the second
    time (`Edicao.ReturnDataset` is `EdicaoReturnDataset`)."""
    global service_namespace
    service_namespace = namespace
    taken = set()
    for decl in model.records + model.arrays:
        if decl.xml in taken:
            decl.cpp_name = decl.contract_name.replace('.', '')
        taken.add(decl.xml)
    write(model, name, register, table, parts, folder)


def write(model, name, register, table, parts, folder):
    """Writes the header, the registration source and the record definitions in `parts` sources
    of about equal size, so that the build can compile them side by side."""
    _check_names(model)
    os.makedirs(folder, exist_ok=True)
    _write_if_changed(os.path.join(folder, name + '.h'), header(model, name, register, table))
    _write_if_changed(os.path.join(folder, name + 'Registration.cpp'),
                      registration_source(model, name, register, table))
    total = sum(len(r.fields) + 1 for r in model.records)
    chunks = [[] for _ in range(parts)]
    done = 0
    for record in model.records:
        chunks[min(parts - 1, done * parts // total)].append(record)
        done += len(record.fields) + 1
    for k, chunk in enumerate(chunks, start=1):
        _write_if_changed(os.path.join(folder, '%s%d.cpp' % (name, k)),
                          records_source(model, name, chunk))
