export interface FakeStep {
  status?: number;
  body?: unknown;
  delay_ms?: number;
  hang?: boolean;
  chunked?: boolean;
  redirect?: string;
  content_type?: string;
}

export interface FakeRequest {
  method: string;
  path: string;
  body: unknown;
}

export interface OllamaFake {
  port: number;
  hostArgs: string[];
  script(steps: Record<string, FakeStep[]>): Promise<null>;
  reset(): Promise<null>;
  log(): Promise<FakeRequest[]>;
  stop(): Promise<void>;
}

export function startOllamaFake(): Promise<OllamaFake>;
