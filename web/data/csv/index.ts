// CSV files of companies, workers and qualifications: the module screens import.
export * from './csv_format';
export * from './csv_values';
export * from './csv_import';
