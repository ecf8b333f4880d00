#!/usr/bin/env python3
"""Reads the model files of a SOAP data contract, checks them and writes the C++ record classes.

The model format is described in contracts/loads/model/README.md; cppemit.py writes the C++. Standard
library only: the build runs this script before compiling, on every machine that builds the module.

    datacontract.py check [--tallies] MODEL...
    datacontract.py cpp --name NAME --register FUNCTION --table FUNCTION --parts N --out DIR MODEL...
        [--namespace CPPNAMESPACE]      (a service's own namespace: contracts/tracking/model)
"""

import argparse
import collections
import json
import os
import sys

SIMPLE_TYPES = ('string', 'int', 'long', 'double', 'boolean', 'decimal', 'dateTime', 'anyType',
                'short', 'unsignedByte', 'xmlDocument')
# Types whose value is an object the record owns (a null pointer when unset).
OBJECT_SIMPLE = ('decimal', 'dateTime')
FLAG_WORDS = ('optional', 'nillable', 'reference')
STEPS = range(1, 8)
SERIALIZATION_ARRAYS = 'serialization-arrays'
# The namespace word of a service whose types lie in its own target namespace: their fields keep
# their declared order and the file's order is the registration order.
SERVICE = 'service'


class ModelError(Exception):
    """A fault in a model file, reported as FILE:LINE: message."""

    def __init__(self, path, line, message):
        super().__init__('%s:%d: %s' % (path, line, message))
        self.path = path
        self.line = line


class Where:
    def __init__(self, path, line):
        self.path = path
        self.line = line

    def error(self, message):
        return ModelError(self.path, self.line, message)


class Field:
    def __init__(self, name, type_word, flags, where, array=None):
        self.name = name
        self.type_word = type_word      # a simple type word, a type's contract_name name, or 'array'
        self.flags = flags              # a tuple drawn from FLAG_WORDS
        self.where = where
        self.array = array              # (array XML name, item contract_name name, item element) for arrays
        self.type = None                # the resolved Record, Enum or Array; None for simple types
        # the item name registered for an array field; a service's array may go without one
        self.item_name = array[2] if array else None

    @property
    def optional(self):
        return 'optional' in self.flags

    @property
    def nillable(self):
        return 'nillable' in self.flags

    @property
    def reference(self):
        return 'reference' in self.flags

    @property
    def kind(self):
        """One of the simple type words, 'record', 'enum' or 'array'."""
        if self.type is None:
            return self.type_word
        return self.type.kind


class TypeDecl:
    kind = None

    def __init__(self, contract_name, xml, namespace, step, where):
        self.contract_name = contract_name
        self.xml = xml
        self.namespace = namespace
        self.step = step
        self.where = where
        self.internal = None            # the internal name passed to the registry
        self.used = False               # declared by another contract, which writes it


class Record(TypeDecl):
    kind = 'record'

    def __init__(self, contract_name, xml, namespace, step, element_step, plain, where):
        super().__init__(contract_name, xml, namespace, step, where)
        self.element_step = element_step
        self.plain = plain
        self.fields = []
        self.element_internal = None
        self.declared = False           # fields in declared order (a service's own records)
        self.external = False           # registered under its XML name as external name
        self.has_element = True         # a service's records have an element class only if told

    def owned_fields(self):
        """The fields whose objects the record frees, in the order its destructor frees them."""
        arrays = [f for f in self.fields if f.kind == 'array' and f.type.item_kind == 'record']
        objects = [f for f in self.fields if f.kind in ('record',) + OBJECT_SIMPLE]
        return arrays + objects

    @property
    def owns_objects(self):
        return bool(self.owned_fields())


class Enum(TypeDecl):
    kind = 'enum'

    def __init__(self, contract_name, xml, namespace, step, where):
        super().__init__(contract_name, xml, namespace, step, where)
        self.literals = []


class Array(TypeDecl):
    kind = 'array'

    def __init__(self, contract_name, xml, namespace, step, item, element, where):
        super().__init__(contract_name, xml, namespace, step, where)
        self.item = item                # the item's contract_name name or simple type word
        self.element = element
        self.item_type = None
        self.external = False

    @property
    def item_kind(self):
        return self.item if self.item_type is None else self.item_type.kind


class Stream(TypeDecl):
    """Bytes carried as one Base64 element (`StreamBody`)."""
    kind = 'stream'


class Model:
    def __init__(self):
        self.namespaces = []            # in file order
        self.records = []
        self.enums = []
        self.arrays = []
        self.streams = []
        self.by_spec = {}
        self.arrays_by_spec = {}
        self.order = []                 # a service's registrations: ('record'|'array'|'element', decl)

    def types(self):
        return self.enums + self.arrays + self.records + self.streams


def _step(words, k, where):
    if k >= len(words):
        raise where.error('"step" needs a number')
    try:
        value = int(words[k])
    except ValueError:
        raise where.error('step "%s" is not a number' % words[k]) from None
    if value not in STEPS:
        raise where.error('step %d is outside 1 to 7' % value)
    return value


def _head_options(words, start, allowed, where):
    """Reads `word value` and bare-word options after a head's name."""
    options = {}
    k = start
    while k < len(words):
        word = words[k]
        if word not in allowed:
            raise where.error('unknown word "%s"' % word)
        if word in options:
            raise where.error('"%s" given twice' % word)
        if allowed[word]:
            if k + 1 >= len(words):
                raise where.error('"%s" needs a value' % word)
            options[word] = words[k + 1]
            k += 2
        else:
            options[word] = True
            k += 1
    return options


def _parse_field(words, where, service=False):
    name = words[0]
    if len(words) < 2:
        raise where.error('field "%s" has no type' % name)
    rest = words[1:]
    array = None
    if rest[0] == 'array':
        # array ArrayOfX of Item items Element
        if len(rest) < 4 or rest[2] != 'of':
            raise where.error('array field "%s" must read "array ArrayOfX of ITEM items ELEMENT"'
                              % name)
        if service and (len(rest) < 5 or rest[4] != 'items'):
            # No item name registered: the items go by their type's XML name.
            array = (rest[1], rest[3], None)
            flag_words = rest[4:]
        else:
            if len(rest) < 6 or rest[4] != 'items':
                raise where.error('array field "%s" has no item name' % name)
            array = (rest[1], rest[3], rest[5])
            flag_words = rest[6:]
        type_word = 'array'
    else:
        type_word = rest[0]
        flag_words = rest[1:]
    if not flag_words:
        raise where.error('field "%s" has no flags ("-" for none)' % name)
    if flag_words == ['-']:
        flags = ()
    else:
        for word in flag_words:
            if word not in FLAG_WORDS:
                raise where.error('unknown word "%s"' % word)
        if len(set(flag_words)) != len(flag_words):
            raise where.error('field "%s" repeats a flag' % name)
        flags = tuple(w for w in FLAG_WORDS if w in flag_words)
    return Field(name, type_word, flags, where, array)


def parse_file(model, path, stepped=True, used=False):
    """Reads one model file into `model`. A contract that registers its types in an order of its
    own (`stepped` false) gives no steps; types of `used` files belong to another contract, which
    declares and writes them."""
    namespace = None
    current = None
    with open(path, encoding='utf-8') as stream:
        text = stream.read()
    for number, raw in enumerate(text.split('\n'), start=1):
        where = Where(path, number)
        line = raw.split('#', 1)[0].rstrip()
        if not line.strip():
            continue
        words = line.split()
        if raw[0] in ' \t':
            if current is None:
                raise where.error('an indented line outside a record or enumeration')
            if isinstance(current, Record):
                field = _parse_field(words, where, namespace == SERVICE)
                for other in current.fields:
                    if other.name == field.name:
                        raise where.error('field "%s" repeated (first at line %d)'
                                          % (field.name, other.where.line))
                current.fields.append(field)
            else:
                if len(words) != 1:
                    raise where.error('one literal per line')
                if words[0] in current.literals:
                    raise where.error('literal "%s" repeated' % words[0])
                current.literals.append(words[0])
            continue
        current = None
        keyword = words[0]
        if keyword == 'namespace':
            if namespace is not None:
                raise where.error('a second namespace line')
            if len(words) != 2:
                raise where.error('namespace needs exactly one name')
            namespace = words[1]
            model.namespaces.append(namespace)
            continue
        if keyword not in ('record', 'enum', 'array', 'stream', 'element'):
            raise where.error('unknown word "%s"' % keyword)
        if namespace is None:
            raise where.error('a type before the namespace line')
        if len(words) < 2:
            raise where.error('%s without a name' % keyword)
        contract_name = words[1]
        if namespace == SERVICE:
            current = _parse_service_head(model, keyword, words, where)
            continue
        step_words = {'step': True} if stepped else {}
        if keyword == 'stream':
            _head_options(words, 2, {}, where)
            decl = Stream(contract_name, contract_name, namespace, None, where)
            decl.used = used
            model.streams.append(decl)
            current = None
            continue
        if keyword == 'record':
            opts = _head_options(words, 2, dict(xml=True, plain=False, element=True, **step_words)
                                 if stepped else {'xml': True, 'plain': False}, where)
            if stepped and 'step' not in opts:
                raise where.error('record "%s" has no step' % contract_name)
            step = _step([opts['step']], 0, where) if stepped else None
            element_step = _step([opts['element']], 0, where) if 'element' in opts else step
            if stepped and element_step < step:
                raise where.error('the element type of "%s" would come before its record' % contract_name)
            decl = Record(contract_name, opts.get('xml', contract_name.split('.')[-1]), namespace, step,
                          element_step, bool(opts.get('plain')), where)
            model.records.append(decl)
        elif keyword == 'enum':
            opts = _head_options(words, 2, dict(xml=True, **step_words), where)
            if stepped and 'step' not in opts:
                raise where.error('enumeration "%s" has no step' % contract_name)
            decl = Enum(contract_name, opts.get('xml', contract_name.split('.')[-1]), namespace,
                        _step([opts['step']], 0, where) if stepped else None, where)
            model.enums.append(decl)
        else:
            # array ArrayOfX of ITEM items ELEMENT step N
            if len(words) < 4 or words[2] != 'of':
                raise where.error('array must read "array ArrayOfX of ITEM items ELEMENT step N"')
            opts = _head_options(words, 4, dict(items=True, **step_words), where)
            if 'items' not in opts:
                raise where.error('array "%s" has no item name' % contract_name)
            if stepped and 'step' not in opts:
                raise where.error('array "%s" has no step' % contract_name)
            decl = Array(contract_name, contract_name, namespace,
                         _step([opts['step']], 0, where) if stepped else None, words[3],
                         opts['items'], where)
            model.arrays.append(decl)
        decl.used = used
        current = decl if keyword != 'array' else None
        if keyword != 'array':
            if contract_name in model.by_spec:
                first = model.by_spec[contract_name].where
                raise where.error('"%s" declared twice (first at %s:%d)'
                                  % (contract_name, first.path, first.line))
            model.by_spec[contract_name] = decl
    if namespace is None:
        raise ModelError(path, 1, 'no namespace line')


def _parse_service_head(model, keyword, words, where):
    """A head in a service's own namespace: `record NAME [xml X] [external]`, `array NAME of ITEM
    [items ELEMENT] [external]` or `element NAME` (the element class of a record above). Returns the
    record whose fields follow, if any."""
    contract_name = words[1]
    if keyword == 'element':
        _head_options(words, 2, {}, where)
        record = model.by_spec.get(contract_name)
        if not isinstance(record, Record):
            raise where.error('element class of "%s", which is no record above' % contract_name)
        if record.has_element:
            raise where.error('a second element class of "%s"' % contract_name)
        record.has_element = True
        model.order.append(('element', record))
        return None
    if keyword == 'record':
        opts = _head_options(words, 2, {'xml': True, 'external': False}, where)
        decl = Record(contract_name, opts.get('xml', contract_name.split('.')[-1]), SERVICE, None, None, False,
                      where)
        decl.declared = True
        decl.has_element = False
        decl.external = bool(opts.get('external'))
        if contract_name in model.by_spec:
            raise where.error('"%s" declared twice' % contract_name)
        model.by_spec[contract_name] = decl
        model.records.append(decl)
    elif keyword == 'array':
        if len(words) < 4 or words[2] != 'of':
            raise where.error('array must read "array NAME of ITEM [items ELEMENT] [external]"')
        opts = _head_options(words, 4, {'items': True, 'external': False}, where)
        decl = Array(contract_name, contract_name.split('.')[-1], SERVICE, None, words[3], opts.get('items'), where)
        decl.external = bool(opts.get('external'))
        if contract_name in model.arrays_by_spec:
            raise where.error('"%s" declared twice' % contract_name)
        model.arrays_by_spec[contract_name] = decl
        model.arrays.append(decl)
    else:
        raise where.error('no %s in a service\'s own namespace' % keyword)
    model.order.append((keyword, decl))
    return decl if keyword == 'record' else None


def _same_shape(a, b):
    """Two declarations a service registers under one XML name must be one type twice."""
    if a.kind != b.kind or a.namespace != SERVICE:
        return False
    if a.kind == 'array':
        return a.item == b.item
    return [(f.name, f.type_word, f.flags) for f in a.fields] == \
        [(f.name, f.type_word, f.flags) for f in b.fields]


def _check_service(model):
    """The arrays and array fields of a service's own namespace."""
    for array in model.arrays:
        if array.namespace != SERVICE:
            continue
        item = model.by_spec.get(array.item)
        if not isinstance(item, Record) or item.namespace != SERVICE:
            raise array.where.error('undefined type "%s"' % array.item)
        array.item_type = item
        if array.element is None:
            array.element = item.xml
        if array.element != item.xml or array.xml != 'ArrayOf' + item.xml:
            raise array.where.error('array "%s" of "%s" is not ArrayOf%s with items "%s"'
                                    % (array.contract_name, array.item, item.xml, item.xml))
    for record in model.records:
        if record.namespace != SERVICE:
            continue
        for field in record.fields:
            if field.reference != (field.type_word == 'xmlDocument'):
                raise field.where.error('field "%s": only an XML document is a reference, and '
                                        'always' % field.name)
            if field.array is None:
                continue
            contract_name, item, element = field.array
            array = model.arrays_by_spec.get(contract_name)
            if array is None or array.item != item:
                raise field.where.error('undefined type "%s" of %s' % (contract_name, item))
            if element is not None and element != array.element:
                raise field.where.error('field "%s" names its items "%s", its array "%s"'
                                        % (field.name, element, array.element))
            field.type = array


def check(model):
    """Resolves every type name and checks what a single line cannot show."""
    _check_service(model)
    seen = {}
    for decl in model.types():
        key = (decl.namespace, decl.xml)
        if key in seen and _same_shape(seen[key], decl):
            continue
        if key in seen:
            first = seen[key].where
            raise decl.where.error('(%s, %s) declared twice (first at %s:%d)'
                                   % (decl.namespace, decl.xml, first.path, first.line))
        seen[key] = decl
    arrays_by_item = {}
    for array in model.arrays:
        if array.namespace == SERVICE:
            continue
        if array.item in SIMPLE_TYPES:
            if array.namespace != SERIALIZATION_ARRAYS:
                raise array.where.error('an array of %s belongs to %s'
                                        % (array.item, SERIALIZATION_ARRAYS))
        else:
            item = model.by_spec.get(array.item)
            if item is None:
                raise array.where.error('undefined type "%s"' % array.item)
            array.item_type = item
            if item.namespace != array.namespace:
                raise array.where.error('array "%s" is not in the namespace of its item type'
                                        % array.contract_name)
        expected_element = array.item if array.item_type is None else array.item_type.xml
        if array.element != expected_element:
            raise array.where.error('array "%s" names its items "%s", not "%s"'
                                    % (array.contract_name, array.element, expected_element))
        if array.xml != 'ArrayOf' + expected_element:
            raise array.where.error('array "%s" is not named ArrayOf%s' % (array.contract_name,
                                                                            expected_element))
        if array.item in arrays_by_item:
            raise array.where.error('a second array of "%s"' % array.item)
        arrays_by_item[array.item] = array
    for record in model.records:
        for field in record.fields:
            where = field.where
            if field.type is not None:
                continue                # resolved with the service's own types
            if field.array is not None:
                xml, item, element = field.array
                array = arrays_by_item.get(item)
                if array is None or array.xml != xml:
                    raise where.error('undefined type "%s" of %s' % (xml, item))
                if element != array.element:
                    raise where.error('field "%s" names its items "%s", its array "%s"'
                                      % (field.name, element, array.element))
                field.type = array
            elif field.type_word not in SIMPLE_TYPES:
                target = model.by_spec.get(field.type_word)
                if target is None:
                    raise where.error('undefined type "%s"' % field.type_word)
                field.type = target
        if not record.plain and not record.declared:
            for before, after in zip(record.fields, record.fields[1:]):
                if not before.name < after.name:
                    raise after.where.error('field "%s" is out of ordinal order after "%s"'
                                            % (after.name, before.name))
    _assign_internal_names(model)


def registration_steps(model):
    """The registry calls, step by step: ('enum'|'array'|'record'|'element'|'item', decl, field)."""
    steps = {s: [] for s in STEPS}
    for s in STEPS:
        calls = steps[s]
        calls += [('enum', e, None) for e in model.enums if e.step == s]
        calls += [('array', a, None) for a in model.arrays if a.step == s]
        for record in model.records:
            if record.step != s:
                continue
            calls.append(('record', record, None))
            calls += [('item', record, f) for f in record.fields if f.kind == 'array']
            if record.element_step == s:
                calls.append(('element', record, None))
        calls += [('element', r, None) for r in model.records
                  if r.element_step == s and r.step != s]
    return steps


def _assign_internal_names(model):
    """Records pass their contract_name name with the XML name as external name. Element types, arrays and
    enumerations pass the XML name, numbered from 2 when an earlier registration already took it."""
    taken = collections.Counter()
    for record in model.records:
        record.internal = record.contract_name
    # A service's own types pass their XML name, or register it as the external name of the name
    # numbered 2; an element class passes the XML name.
    for what, decl in model.order:
        if what == 'element':
            decl.element_internal = decl.xml
        else:
            decl.internal = decl.xml + '2' if decl.external else decl.xml
    for s, calls in registration_steps(model).items():
        for what, decl, _ in calls:
            if what in ('record', 'item'):
                continue
            taken[decl.xml] += 1
            name = decl.xml if taken[decl.xml] == 1 else '%s%d' % (decl.xml, taken[decl.xml])
            if what == 'element':
                decl.element_internal = name
            else:
                decl.internal = name


def load(paths):
    model = Model()
    for path in sorted(paths):
        parse_file(model, path)
    check(model)
    return model


def load_with(paths, used_paths):
    """A contract whose types need no steps, beside the stepped contract whose shared types it
    uses (declared once, there)."""
    model = Model()
    for path in sorted(used_paths):
        parse_file(model, path, used=True)
    for path in sorted(paths):
        parse_file(model, path, stepped=False)
    check(model)
    return model


def tallies(model):
    """The model's figures, for comparison with the contract's own."""
    fields = [f for r in model.records for f in r.fields]
    type_words = collections.Counter(f.kind for f in fields)
    flags = collections.Counter(' '.join(f.flags) or '-' for f in fields)
    per_namespace = {}
    for ns in model.namespaces:
        per_namespace[ns] = [sum(1 for d in group if d.namespace == ns)
                             for group in (model.records, model.arrays, model.enums)]
    literals = collections.Counter()
    for e in model.enums:
        literals[e.namespace] += len(e.literals)
    steps = {}
    for s, calls in registration_steps(model).items():
        c = collections.Counter(what for what, _, _ in calls)
        steps[str(s)] = [c['record'], c['element'], c['array'], c['enum'], c['item']]
    external = collections.Counter()
    for r in model.records:
        external['element'] += r.element_internal != r.xml
    for a in model.arrays:
        external['array'] += a.internal != a.xml
    for e in model.enums:
        external['enum'] += e.internal != e.xml
    return {
        'records': len(model.records),
        'envelopes': sum(1 for r in model.records if r.namespace == 'DIZ.WebService'),
        'fields': len(fields),
        'type_words': dict(type_words),
        'flags': dict(flags),
        'arrays': len(model.arrays),
        'arrays_by_item': dict(collections.Counter(a.item_kind for a in model.arrays)),
        'enums': len(model.enums),
        'literals': sum(literals.values()),
        'literals_by_namespace': dict(literals),
        'per_namespace': per_namespace,
        'owning_records': sum(1 for r in model.records if r.owns_objects),
        'item_names': sum(1 for f in fields if f.kind == 'array'),
        'plain_fields': sum(len(r.fields) for r in model.records if r.plain),
        'fields_named_as_type': sum(1 for r in model.records for f in r.fields
                                    if f.type is not None and f.kind != 'array'
                                    and f.type.xml == f.name),
        'steps': steps,
        'external_names': dict(external),
    }


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    sub = parser.add_subparsers(dest='command', required=True)
    p_check = sub.add_parser('check', help='check the model files')
    p_check.add_argument('--tallies', action='store_true', help='print the figures as JSON')
    p_check.add_argument('models', nargs='+')
    p_cpp = sub.add_parser('cpp', help='write the C++ sources')
    p_cpp.add_argument('--name', required=True, help='base name of the written files')
    p_cpp.add_argument('--register', required=True, help='name of the registration function')
    p_cpp.add_argument('--table', required=True, help='name of the registration table function')
    p_cpp.add_argument('--parts', type=int, default=1, help='number of record sources')
    p_cpp.add_argument('--namespace', help='C++ namespace of the types of a service\'s own namespace')
    p_cpp.add_argument('--out', required=True, help='folder of the written files')
    p_cpp.add_argument('models', nargs='+')
    args = parser.parse_args(argv)
    try:
        model = load(args.models)
    except ModelError as error:
        print(error, file=sys.stderr)
        return 1
    if args.command == 'check':
        if args.tallies:
            json.dump(tallies(model), sys.stdout, indent=1, sort_keys=True, ensure_ascii=False)
            print()
        return 0
    # The emitter imports this module by name; let it find this run of it.
    sys.modules.setdefault('datacontract', sys.modules[__name__])
    import cppemit
    try:
        if args.namespace:
            cppemit.write_service(model, args.name, args.register, args.table, args.parts,
                                  args.out, args.namespace)
        else:
            cppemit.write(model, args.name, args.register, args.table, args.parts, args.out)
    except cppemit.EmitError as error:
        print(error, file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
