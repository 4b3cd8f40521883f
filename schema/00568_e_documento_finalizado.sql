CREATE EXCEPTION E_DOCUMENTO_FINALIZADO 'O documento já foi finalizado e não pode ser alterado.'
