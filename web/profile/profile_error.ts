// Failures of the company-profile functions: a machine code, and a Japanese
// text shown after the code ("{code}: {text}").
import type { ProfileIssue } from './profile_validation';

export class ProfileError extends Error {
  readonly code: string;
  readonly issues: ProfileIssue[];
  constructor(code: string, text?: string, issues: ProfileIssue[] = []) {
    super(text ? `${code}: ${text}` : code);
    this.name = 'ProfileError';
    this.code = code;
    this.issues = issues;
  }
}
