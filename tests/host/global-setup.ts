// One test host for the whole host project; each file reaches it through
// inject('host'). Files that need a fresh home start their own.
import type { TestProject } from 'vitest/node';
import { startTestHost, type TestHost } from './testhost';

let host: TestHost | undefined;

export default async function setup(project: TestProject) {
  host = await startTestHost();
  project.provide('host', { base: host.base, token: host.token, home: host.home, appData: host.appData });
  return async () => {
    await host?.stop();
  };
}

declare module 'vitest' {
  export interface ProvidedContext {
    host: { base: string; token: string; home: string; appData: string };
  }
}
