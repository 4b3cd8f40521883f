CREATE OR ALTER TRIGGER TGENTIDADES_NUMEROS FOR TENTIDADES ACTIVE BEFORE INSERT OR UPDATE POSITION 1
AS
DECLARE VARIABLE I INTEGER;
DECLARE VARIABLE C VARCHAR(1);
DECLARE VARIABLE DIGITOS VARCHAR(20);
BEGIN
  /* People are found by CPF/CNPJ and PIS whatever punctuation was typed, so
     the digits are kept beside the typed text. A blank CPF/CNPJ is stored
     NULL: the unique index then lets several persons go without one. */
  IF (TRIM(COALESCE(NEW.TCPF_CNPJ, '')) = '') THEN NEW.TCPF_CNPJ = NULL;
  DIGITOS = '';
  I = 1;
  WHILE (I <= CHAR_LENGTH(COALESCE(NEW.TCPF_CNPJ, ''))) DO
  BEGIN
    C = SUBSTRING(NEW.TCPF_CNPJ FROM I FOR 1);
    IF (C BETWEEN '0' AND '9') THEN DIGITOS = DIGITOS || C;
    I = I + 1;
  END
  NEW.TCPF_CNPJ_NUMEROS = NULLIF(DIGITOS, '');

  /* A PIS is typed with or without its leading zero: both give one number. */
  DIGITOS = '';
  I = 1;
  WHILE (I <= CHAR_LENGTH(COALESCE(NEW.TNUMERO_PIS, ''))) DO
  BEGIN
    C = SUBSTRING(NEW.TNUMERO_PIS FROM I FOR 1);
    IF (C BETWEEN '0' AND '9' AND NOT (C = '0' AND DIGITOS = '')) THEN DIGITOS = DIGITOS || C;
    I = I + 1;
  END
  NEW.TPIS_NUMEROS = NULLIF(DIGITOS, '');
END
