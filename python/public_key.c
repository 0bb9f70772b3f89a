/* The type PublicKey: a public key read from its text, its text, its hash
 * and its pickle. */
#include "module.h"

/* Differs from PrivateKey's reader only in the type it passes, from which key_from_text knows
   which key to make. */
static PyObject* PublicKey_from_text(PyObject* type, PyObject* argument) {
  (void)type;
  return key_from_text(PublicKeyType, argument);
}

/* Not static, because PrivateKey_repr uses it too. The 0 tells hex_text that the digits are no
   secret, so its buffer is freed without a wipe. */
PyObject* PublicKey_to_text(PyObject* self, PyObject* unused) {
  (void)unused;
  return hex_text(((KeyObject*)self)->bytes, QV_KEY_BYTES, 0);
}

/* Gives the bare key text, so that str(key) can be read back by from_text, while repr wraps the
   same digits in a call. */
static PyObject* PublicKey_str(PyObject* self) { return PublicKey_to_text(self, NULL); }

static PyObject* PublicKey_repr(PyObject* self) {
  PyObject* text = PublicKey_to_text(self, NULL);
  if (text == NULL) return NULL;
  /* The text holds hexadecimal digits alone, so it can stand between quotes without escaping, and
     evaluating the result gives an equal key. */
  PyObject* repr = PyUnicode_FromFormat("PublicKey.from_text('%U')", text);
  Py_DECREF(text);
  return repr;
}

/* Borrows the hash of the key's bytes object, so keys with equal bytes hash alike, as dictionaries
   and sets require of equal keys. As with bytes, the value can differ from one process to the
   next. */
static Py_hash_t PublicKey_hash(PyObject* self) {
  PyObject* bytes = key_bytes(self, NULL);
  if (bytes == NULL) return -1;
  /* A failure comes back as -1 with its exception set, and is passed on as it is. */
  Py_hash_t hash = PyObject_Hash(bytes);
  Py_DECREF(bytes);
  return hash;
}

/* Pickled and copied as PublicKey(its 32 bytes). */
static PyObject* PublicKey_reduce(PyObject* self, PyObject* unused) {
  (void)unused;
  /* A new reference, which the N in the format below takes over; that is why no Py_DECREF follows. */
  PyObject* bytes = key_bytes(self, NULL);
  if (bytes == NULL) return NULL;
  /* Builds (PublicKey, (bytes,)): O adds a reference to the type, N adds none to the bytes.
     Unpickling calls the type with those 32 bytes, so the key goes through the same constructor as
     one made by hand. */
  PyObject* reduced = Py_BuildValue("(O(N))", (PyObject*)Py_TYPE(self), bytes);
  return reduced;
}

/* The part before the "--" line becomes the signature that help and inspect show. */
PyDoc_STRVAR(PublicKey_doc,
             "PublicKey(data)\n--\n\n"
             "An X25519 public key: 32 bytes, given here as any bytes-like object.\n\n"
             "Any 32 bytes are accepted; a key of small order is refused only when\n"
             "a message is sealed to it or opened from it. bytes(key) gives the 32\n"
             "bytes, str(key) and key.to_text() its key text of 64 lower-case\n"
             "hexadecimal digits. Keys compare equal when their bytes are equal,\n"
             "hash alike, and pickle and copy as their bytes.\n\n"
             "Raises BadKeyError for any other number of bytes, saying so when they\n"
             "are a key text (read one with PublicKey.from_text).");

/* __bytes__ makes bytes(key) work, and __reduce__ replaces the one inherited from object, for copy
   as well as pickle. */
static PyMethodDef PublicKey_methods[] = {
    {"from_text", PublicKey_from_text, METH_O | METH_CLASS,
     PyDoc_STR("from_text(text)\n--\n\n"
               "The public key of a key text (64 hexadecimal digits of either case),\n"
               "of keygen's \"Public Key:  \" line or of the whole output of quorvaline\n"
               "keygen, read as a file holds them: a line break after the key, blanks\n"
               "at the end of its lines, blank lines after it, and a UTF-8 or UTF-16\n"
               "mark first. As str or bytes.\n\n"
               "Raises BadKeyError for a key text of the wrong number of digits, and\n"
               "BadTextError for any other text, naming the first character that is\n"
               "not a digit and where it is (.position, counted from 1 as the program\n"
               "counts), and what the text seems to be instead (.hint).")},
    {"to_text", PublicKey_to_text, METH_NOARGS,
     PyDoc_STR("to_text()\n--\n\nThe key text: 64 lower-case hexadecimal digits.")},
    {"__bytes__", key_bytes, METH_NOARGS, PyDoc_STR("The key's 32 bytes.")},
    {"__reduce__", PublicKey_reduce, METH_NOARGS, PyDoc_STR("Pickled as its 32 bytes.")},
    {NULL, NULL, 0, NULL},
};

/* No dealloc slot is given, unlike PrivateKey: a public key has nothing to wipe and owns no other
   object, so Python's default for heap types is enough. */
SLOTS_BEGIN
static PyType_Slot PublicKey_slots[] = {
    {Py_tp_doc, (void*)PublicKey_doc},  {Py_tp_new, key_new},
    {Py_tp_repr, PublicKey_repr},       {Py_tp_str, PublicKey_str},
    {Py_tp_hash, PublicKey_hash},       {Py_tp_richcompare, key_richcompare},
    {Py_tp_methods, PublicKey_methods}, {0, NULL},
};
SLOTS_END

PyType_Spec PublicKey_spec = {
    .name = "quorvaline.PublicKey",
    .basicsize = sizeof(KeyObject),
    .flags = Py_TPFLAGS_DEFAULT,
    .slots = PublicKey_slots,
};
