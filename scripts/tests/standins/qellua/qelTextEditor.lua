-- Stand-in of the code editor binding: the style numbers of its shader lexer.
return {
  StyleNumber_DEFAULT = 32,
  StyleNumber_LINENUMBER = 33,
  StyleNumber_VULD_DEFAULT = 0,
  StyleNumber_VULD_COMMENT = 1,
  StyleNumber_VULD_IDENTIFIER = 2,
  StyleNumber_VULD_OPERATOR = 3,
  StyleNumber_VULD_INSTRUCTION = 4,
  StyleNumber_VULD_INREGISTER = 5,
  StyleNumber_VULD_OUTREGISTER = 6,
  StyleNumber_VULD_TEMPREGISTER = 7,
  StyleNumber_VULD_SWIZZLE = 8,
  StyleNumber_VULD_TEXPARAMETER = 9,
  StyleNumber_VULD_OFFSET = 10,
}
